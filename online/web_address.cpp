#include "online/web_address.h"

#include "base/text.h"

namespace kalvira {
namespace {

bool IsDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool IsWebAddress(std::string_view link) {
  for (const char c : link) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  std::size_t scheme_length = 0;
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (link.size() >= scheme.size() && EqualsIgnoreCase(link.substr(0, scheme.size()), scheme))
      scheme_length = scheme.size();
  }
  if (scheme_length == 0) return false;
  const std::string_view rest = link.substr(scheme_length);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find_first_of("@ \\") != std::string_view::npos) return false;

  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) return false;
      port = after.substr(1);
    }
    if (host.size() <= 2) return false;  // "[]"
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  return !host.empty() && IsDigits(port);
}

}  // namespace kalvira
