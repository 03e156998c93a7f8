// The service address in its URL form, mysql://user:password@host:port/schema, as the
// KALVIRA_SERVICE environment variable gives it (tests, operators, a local service).
// Parts may be percent-encoded; the port defaults to kDefaultMySqlPort.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvira {

// The port of a MySQL server when none is given, for the whole program: the protocol's
// registered port.
inline constexpr std::uint16_t kDefaultMySqlPort = 3306;

struct ServiceUrl {
  std::string user;
  std::string password;
  std::string host;
  std::uint16_t port = kDefaultMySqlPort;
  std::string schema;
};

// Returns nothing when `url` is not of the form above.
std::optional<ServiceUrl> ParseServiceUrl(std::string_view url);

// The value of KALVIRA_SERVICE, parsed; nothing when unset. Throws kalvira::Exception
// "Invalid KALVIRA_SERVICE value" when set but malformed, so a typo never silently
// sends the program to its built-in service.
std::optional<ServiceUrl> ServiceUrlFromEnvironment();

}  // namespace kalvira
