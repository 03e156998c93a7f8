// Where the online services connect.
//
// The program's own service (host, account, password) is assembled at every call from a
// fixed alphabet; KALVIRA_SERVICE=mysql://user:password@host:port/schema replaces it
// (tests, operators, a local demo service). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/service_url.h"

namespace kalvira {

class TMyConnection;

// The schema preset on the service connection, and the connection's character set.
inline constexpr std::string_view kServiceSchema = "kalvira";
inline constexpr std::string_view kServiceCharset = "cp1251";
// The service listens on the default port.
inline constexpr std::uint16_t kServicePort = kDefaultMySqlPort;

struct ServiceSettings {
  std::string server;
  std::uint16_t port = kServicePort;
  std::string username;
  std::string password;
  std::string database;
  std::string charset;
};

// The built-in values: Server 24 characters in five dot-joined groups of 5, 7, 4, 2 and
// 2; Username 16 characters in three underscore-joined groups of 7, 5 and 2; Password
// 8 characters; all picked from the 62 Latin letters and digits.
std::string BuiltInServiceServer();
std::string BuiltInServiceUsername();
std::string BuiltInServicePassword();

// KALVIRA_SERVICE when set, else the built-in values with kServiceSchema; the charset is
// always kServiceCharset. Throws kalvira::Exception "Invalid KALVIRA_SERVICE value" for a
// malformed KALVIRA_SERVICE.
ServiceSettings ServiceConnectionSettings();

// Applies ServiceConnectionSettings() to `connection`: Database, then Server, Port,
// Username, Password and Options.Charset. Values equal to the current ones change
// nothing, so calling it again leaves an open connection open. Throws like
// ServiceConnectionSettings(); the connection is then unchanged.
void ConfigureServiceConnection(TMyConnection& connection);

}  // namespace kalvira
