/*
 * Provides the listener account on a MariaDB server. It first refuses a name that is the caller's
 * own account or is shared with other hosts, then sets the password as a native hash. It strips
 * the account of everything beyond its own privileges when it holds more, and finally grants
 * ListenerGrants(). HeldPrivileges and OwnPrivileges turn the server's view and the expected
 * grants into the same pipe-joined row strings, so their set difference shows the extras. Every
 * statement goes through Run on the one query object, which closes the previous result.
 */
#include "online/listener_account.h"

#include <openssl/evp.h>

#include <array>
#include <set>

#include "base/cp1251.h"
#include "base/exception.h"
#include "base/text.h"
#include "dbclient/my_query.h"
#include "online/service_config.h"
#include "online/sql_text.h"

namespace kalvira {
namespace {

constexpr std::size_t kMaxNameLength = 80;

using Sha1Digest = std::array<unsigned char, 20>;

// EVP_Digest returns 1 on success; a digest of any length other than 20 bytes is refused too, so
// callers always get a full SHA-1.
Sha1Digest Sha1(std::string_view bytes) {
  Sha1Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
      length != digest.size()) {
    throw Exception("SHA-1 is not available");
  }
  return digest;
}

TMyQuery& Run(TMyQuery& query, const std::string& sql) {
  // Closing first lets one query object run statement after statement; any open result of the
  // previous statement is lost.
  query.Close();
  query.SetSQL(sql);
  query.Execute();
  return query;
}

// Every row of `sql`, its columns joined by "|".
std::set<std::string> Rows(TMyQuery& query, const std::string& sql) {
  // A set, so identical rows collapse and the result can be compared with OwnPrivileges string by
  // string.
  std::set<std::string> rows;
  Run(query, sql);
  for (; !query.AtEnd(); query.MoveNext()) {
    std::string row;
    for (std::size_t i = 0; i < query.FieldCount(); ++i) {
      if (i > 0) row += '|';
      row += query.Fields(i).TextValue();
    }
    rows.insert(std::move(row));
  }
  return rows;
}

std::string Row(std::initializer_list<std::string_view> fields) {
  std::string row;
  for (const std::string_view field : fields) {
    if (!row.empty()) row += '|';
    row += field;
  }
  return row;
}

// What the account holds, one row per privilege: its level, the object and whether it
// may be granted on, as the information schema and the grant tables tell it.
std::set<std::string> HeldPrivileges(TMyQuery& query, std::string_view name) {
  // The GRANTEE column holds the account as 'name'@'%', quotes included, so that whole form is
  // quoted as text.
  const std::string grantee =
      QuoteSqlText("'" + std::string(name) + "'@'" + std::string(kListenerHost) + "'");
  const std::string account =
      "User = " + QuoteSqlText(name) + " AND Host = " + QuoteSqlText(kListenerHost);
  std::set<std::string> held;
  // Each query's first column names its level, so rows from different tables never compare equal:
  // a table grant reads "table|db|ut_plugins|SELECT|NO".
  for (const std::string& sql : {
           "SELECT 'global', PRIVILEGE_TYPE, IS_GRANTABLE FROM information_schema.USER_PRIVILEGES "
           "WHERE GRANTEE = " +
               grantee,
           "SELECT 'schema', TABLE_SCHEMA, PRIVILEGE_TYPE, IS_GRANTABLE FROM "
           "information_schema.SCHEMA_PRIVILEGES WHERE GRANTEE = " +
               grantee,
           "SELECT 'table', TABLE_SCHEMA, TABLE_NAME, PRIVILEGE_TYPE, IS_GRANTABLE FROM "
           "information_schema.TABLE_PRIVILEGES WHERE GRANTEE = " +
               grantee,
           "SELECT 'column', TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, PRIVILEGE_TYPE, IS_GRANTABLE "
           "FROM information_schema.COLUMN_PRIVILEGES WHERE GRANTEE = " +
               grantee,
           "SELECT 'role', Role FROM mysql.roles_mapping WHERE " + account,
           "SELECT 'routine', Db, Routine_name FROM mysql.procs_priv WHERE " + account,
           "SELECT 'proxy', Proxied_user, Proxied_host FROM mysql.proxies_priv WHERE " + account,
       }) {
    held.merge(Rows(query, sql));
  }
  return held;
}

// The rows of HeldPrivileges for exactly ListenerGrants() on `schema`.
std::set<std::string> OwnPrivileges(std::string_view schema) {
  // Every account shows a global USAGE row, so that row belongs to the expected set; a grant with
  // columns appears as one row per column, a whole-table grant as one table row.
  std::set<std::string> own = {Row({"global", "USAGE", "NO"})};
  for (const ListenerGrant& grant : ListenerGrants()) {
    if (grant.columns.empty()) {
      own.insert(Row({"table", schema, grant.table, grant.privilege, "NO"}));
    }
    for (const std::string& column : grant.columns) {
      own.insert(Row({"column", schema, grant.table, column, grant.privilege, "NO"}));
    }
  }
  return own;
}

std::string ColumnList(const std::vector<std::string>& columns) {
  std::string list;
  for (const std::string& column : columns) {
    // Example: {"user", "message"} gives " (", the quoted user, ", ", the quoted message and ")";
    // an empty list gives an empty string, which grants on the whole table.
    list += list.empty() ? " (" : ", ";
    list += QuoteSqlIdentifier(column);
  }
  return list.empty() ? list : list + ")";
}

}  // namespace

// This list drives both the grants of ProvideListenerAccount and the expected set of
// OwnPrivileges, so a change here also changes what counts as an extra.
std::vector<ListenerGrant> ListenerGrants() {
  return {
      {"SELECT", "ut_messages", {"id", "user", "message"}},
      {"INSERT", "ut_messages", {"user", "message"}},
      {"SELECT", "ut_users", {"email", "password", "is_banned"}},
      {"SELECT", "ut_plugins", {}},
      {"SELECT", "ut_versions", {"id_main", "version", "link"}},
  };
}

bool IsListenerAccountName(std::string_view name) {
  // Characters are checked by explicit ASCII ranges, so no locale widens the set.
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!allowed) return false;
  }
  return true;
}

std::string NativePasswordHash(std::string_view password) {
  // The password is hashed as its Windows-1251 bytes, not UTF-8; stage2 is the SHA-1 of the raw
  // 20-byte stage1 digest.
  const Sha1Digest stage1 = Sha1(Utf8ToCp1251(password));
  const Sha1Digest stage2 = Sha1({reinterpret_cast<const char*>(stage1.data()), stage1.size()});
  std::string hash = "*";
  // Two hex digits per byte of the 20-byte digest, so the hash is 41 characters long.
  for (const unsigned char byte : stage2) AppendHexByte(hash, byte);
  return hash;
}

ListenerAccountOutcome ProvideListenerAccount(TMyQuery& query, std::string_view schema,
                                              std::string_view name, std::string_view password) {
  const std::string account = QuoteSqlText(name) + "@" + QuoteSqlText(kListenerHost);
  const std::string quoted_name = QuoteSqlText(name);

  // The checks come first: past them, nothing but the listener account changes.
  const std::string self = Run(query, "SELECT CURRENT_USER() AS u").FieldNamed("u").TextValue();
  // CURRENT_USER() gives "user@host"; everything before the last '@' is the user, e.g.
  // "admin@localhost" gives "admin".
  if (self.substr(0, self.rfind('@')) == name) {
    throw Exception("\"" + std::string(name) +
                    "\" is the account kalvira-admin connects with; the listener account "
                    "must be another one");
  }
  std::string other_hosts;
  Run(query, "SELECT Host FROM mysql.global_priv WHERE User = " + quoted_name + " AND Host <> " +
                 QuoteSqlText(kListenerHost) + " ORDER BY Host");
  // Gathers every other host into one message, as in "x@h1, x@h2".
  for (; !query.AtEnd(); query.MoveNext()) {
    other_hosts += (other_hosts.empty() ? "" : ", ") + std::string(name) + "@" +
                   query.FieldNamed("Host").TextValue();
  }
  if (!other_hosts.empty()) {
    throw Exception("accounts named \"" + std::string(name) + "\" exist for other hosts (" +
                    other_hosts +
                    "); a listener connecting from there would get their "
                    "privileges: drop them first");
  }

  ListenerAccountOutcome outcome;
  Run(query, "SELECT COUNT(*) AS n FROM mysql.global_priv WHERE User = " + quoted_name +
                 " AND Host = " + QuoteSqlText(kListenerHost));
  // No row for this user and host means the account is created; otherwise its password is replaced
  // in place.
  outcome.created = query.FieldNamed("n").IntValue() == 0;
  const std::string identified = " IDENTIFIED VIA mysql_native_password USING " +
                                 QuoteSqlText(NativePasswordHash(password)) +
                                 " PASSWORD EXPIRE NEVER";
  if (outcome.created) {
    Run(query, "CREATE USER " + account + identified);
  } else {
    Run(query, "ALTER USER " + account + identified);
  }

  std::set<std::string> extras = HeldPrivileges(query, name);
  // Removing the expected rows leaves only what the account must not hold; when nothing remains no
  // privilege is revoked, so connected listeners lose nothing.
  for (const std::string& own : OwnPrivileges(schema)) extras.erase(own);
  if (!extras.empty()) {
    outcome.revoked_extras = true;
    // Roles, the default role and proxies are taken away by the separate statements below.
    Run(query, "REVOKE ALL PRIVILEGES, GRANT OPTION FROM " + account);
    for (const std::string& row :
         Rows(query, "SELECT Role FROM mysql.roles_mapping WHERE User = " + quoted_name +
                         " AND Host = " + QuoteSqlText(kListenerHost))) {
      Run(query, "REVOKE " + QuoteSqlIdentifier(row) + " FROM " + account);
    }
    Run(query, "SET DEFAULT ROLE NONE FOR " + account);
    Run(query, "SELECT Proxied_user, Proxied_host FROM mysql.proxies_priv WHERE User = " +
                   quoted_name + " AND Host = " + QuoteSqlText(kListenerHost));
    // The proxied accounts are collected before any revoke because each Run closes the result
    // being walked.
    std::vector<std::string> proxied;
    for (; !query.AtEnd(); query.MoveNext()) {
      proxied.push_back(QuoteSqlText(query.FieldNamed("Proxied_user").TextValue()) + "@" +
                        QuoteSqlText(query.FieldNamed("Proxied_host").TextValue()));
    }
    for (const std::string& other : proxied) {
      Run(query, "REVOKE PROXY ON " + other + " FROM " + account);
    }
  }
  // Granting what the account already holds changes nothing.
  for (const ListenerGrant& grant : ListenerGrants()) {
    // Example: the INSERT entry becomes GRANT INSERT (user, message) ON schema.ut_messages TO
    // name@'%', with the names quoted.
    Run(query, "GRANT " + std::string(grant.privilege) + ColumnList(grant.columns) + " ON " +
                   QuoteSqlIdentifier(schema) + "." + QuoteSqlIdentifier(grant.table) + " TO " +
                   account);
  }
  return outcome;
}

}  // namespace kalvira
