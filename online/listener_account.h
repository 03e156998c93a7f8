// The service account every copy of the program connects with, the listener account,
// and what the server lets it do: exactly the statements of service_statements.h, and
// nothing else. Every listener holds its name and password (they ship inside the
// program), so these privileges, and the chat's rules in service_schema.sql, are all
// that stands between a listener with a database client and the service's tables.
//
// Used by kalvira-admin and the tests' set-up, over a connection of an administrative
// account. Threads: one thread at a time per query object.
//
// Failure states: a refused statement throws EMyError (the server's error) and may leave
// the account half made (created, or stripped of privileges it must not have, without
// all of its own yet); running the same call again completes it. A request that would
// harm the service (the account kalvira-admin itself uses, a name that other hosts
// share) throws kalvira::Exception before anything changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvira {

class TMyQuery;

// One privilege of the listener account in the service schema.
struct ListenerGrant {
  std::string_view privilege;        // "SELECT" or "INSERT"
  std::string_view table;            // a table of the service schema
  std::vector<std::string> columns;  // empty: the whole table
};

// The listener's privileges, statement by statement:
//   SELECT (id, user, message) ON ut_messages       the chat feed
//   INSERT (user, message) ON ut_messages           sending a message
//   SELECT (email, password, is_banned) ON ut_users the login
//   SELECT ON ut_plugins                            the plug-in list ("select *" reads
//                                                   every column, today's and tomorrow's)
//   SELECT (id_main, version, link) ON ut_versions  the update check
std::vector<ListenerGrant> ListenerGrants();

// The host part of the listener account: listeners connect from anywhere.
inline constexpr std::string_view kListenerHost = "%";

// 1 to 80 ASCII letters, digits, "_", "-" and ".": a name that needs no quoting in a URL
// or an account name and that every MariaDB version takes.
bool IsListenerAccountName(std::string_view name);

// The mysql_native_password form of `password` as the program's client authenticates
// with it (its Windows-1251 bytes): "*" followed by 40 upper-case hexadecimal digits of
// SHA1(SHA1(bytes)). Only this form is sent, so the password itself never appears in the
// server's process list or logs.
std::string NativePasswordHash(std::string_view password);

struct ListenerAccountOutcome {
  bool created = false;         // the account did not exist before
  bool revoked_extras = false;  // it held more than ListenerGrants(), now taken away
};

// Creates `name`@'%' identified by `password` (mysql_native_password, the only method the
// program's client speaks; the password never expires, since every copy of the program
// carries it), or gives an existing account that password, and leaves it with exactly
// ListenerGrants() on the tables of `schema`. An account that holds no more than that
// loses nothing on the way, so running this again on a live service disturbs no
// listener; one that holds more (other privileges, grant option, roles, proxies) is
// stripped of everything first and then given its own.
// REQUIRES: IsListenerAccountName(name); `query` is on an administrative connection (one
// that may create users, grant, and read the mysql schema); the service's tables exist.
// Throws kalvira::Exception, changing nothing, when `name` is the account of `query`'s
// own connection or when accounts of that name exist for other hosts (a listener
// connecting from there would get their privileges); EMyError for a refused statement.
ListenerAccountOutcome ProvideListenerAccount(TMyQuery& query, std::string_view schema,
                                              std::string_view name, std::string_view password);

}  // namespace kalvira
