#include "base/service_url.h"

#include <gtest/gtest.h>

namespace kalvira {
namespace {

TEST(ServiceUrl, ParsesTheUrlForm) {
  auto url = ParseServiceUrl("mysql://radio:p%40ss%3Aw@127.0.0.1:3307/kalvira");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->user, "radio");
  EXPECT_EQ(url->password, "p@ss:w");
  EXPECT_EQ(url->host, "127.0.0.1");
  EXPECT_EQ(url->port, 3307);
  EXPECT_EQ(url->schema, "kalvira");

  url = ParseServiceUrl("mysql://radio@db.example/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->password, "");
  EXPECT_EQ(url->port, 3306);
  EXPECT_EQ(url->schema, "");
}

TEST(ServiceUrl, RejectsMalformedValues) {
  for (const char* bad :
       {"", "http://u:p@h/s", "mysql://u:p@h", "mysql://h:1/s", "mysql://u@:1/s", "mysql://u@h:0/s",
        "mysql://u@h:65536/s", "mysql://u@h:12x/s", "mysql://u:%4@h/s", "mysql://:p@h/s"}) {
    EXPECT_FALSE(ParseServiceUrl(bad)) << bad;
  }
}

}  // namespace
}  // namespace kalvira
