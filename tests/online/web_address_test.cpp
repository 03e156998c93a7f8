// Which links from the service reach the shell.
#include "online/web_address.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvira {
namespace {

TEST(WebAddressTest, OnlyHttpAndHttpsWithAHostAndNoCredentials) {
  const struct {
    std::string link;
    bool opened;
  } cases[] = {
      // Web addresses.
      {"https://example.org/kalvira/download", true},
      {"http://example.org", true},
      {"HTTPS://Example.ORG/Get?a=1&b='2'#top", true},
      {"https://example.org:8443/p", true},
      {"https://example.org:/p", true},
      {"http://192.0.2.7/eq.zip", true},
      {"http://[2001:db8::1]:8080/eq.zip", true},
      {"https://пример.рф/плагин.zip", true},
      {"https://example.org/a b.zip", true},
      {"https://example.org?q=user@example.org", true},
      // Other schemes and no scheme at all.
      {"file:///etc/passwd", false},
      {"file://host/share/run.exe", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"ftp://example.org/eq.zip", false},
      {"smb://evil.example/share", false},
      {"httpx://example.org", false},
      {"https:example.org", false},
      {"https:/example.org", false},
      {"//example.org/eq.zip", false},
      {"/usr/bin/xterm", false},
      {"eq.zip", false},
      {"example.org/eq.zip", false},
      {" https://example.org", false},
      {"", false},
      // No host.
      {"https://", false},
      {"http:///etc/passwd", false},
      {"https://:443/", false},
      {"https://[]/", false},
      {"https://[2001:db8::1/", false},
      {"https://[2001:db8::1]x/", false},
      {"https://example.org:443x/", false},
      {"https://example.org:1:2/", false},
      // Credentials, or what a browser reads as a different host.
      {"https://user:pass@example.org/", false},
      {"https://example.org@evil.example/", false},
      {"https://good.example\\@evil.example/", false},
      {"https://good.example\\evil.example/", false},
      {"https://exa mple.org/", false},
      // Control characters anywhere.
      {"https://example.org/\n", false},
      {"https://example.org/a\rb", false},
      {"https://example.org/\x1b[2J", false},
      {"https://example.org/\x7f", false},
      {std::string("https://example.org/\0x", 22), false},
      {"https://example.org/\tx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.link), c.opened) << c.link;
}

}  // namespace
}  // namespace kalvira
