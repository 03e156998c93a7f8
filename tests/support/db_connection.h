// Database tests' connections: a TMyConnection set up from a KALVIRA_SERVICE-style URL as
// the program sets up its own (Windows-1251), and the server's error codes that tests of
// privileges and of the chat's rules expect, by name.
#pragma once

#include "base/service_url.h"
#include "dbclient/my_connection.h"

namespace kalvira::testing {

// Sets `connection` to `url`'s server, account and schema, Windows-1251 as the program's
// own connection; it connects with its first statement.
void ConnectTo(const ServiceUrl& url, TMyConnection& connection);

// Error codes of the MariaDB server.
namespace server_errors {
inline constexpr int kSchemaAccessDenied = 1044;
inline constexpr int kTableAccessDenied = 1142;
inline constexpr int kColumnAccessDenied = 1143;
inline constexpr int kDeadlock = 1213;  // also how a Galera node reports a lost certification
inline constexpr int kPrivilegeNeeded = 1227;
// A node logs what it replicates, and so asks for SUPER for trigger statements before it
// looks at the table's privileges.
inline constexpr int kTriggerNeedsSuper = 1419;
inline constexpr int kSignal = 1644;  // a SIGNAL, as the chat's rules refuse
}  // namespace server_errors

}  // namespace kalvira::testing
