#include "base/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvira {
namespace {

TEST(QuoteTest, DoublesOnlyTheQuoteCharacter) {
  struct Case {
    std::string text;
    char quote;
    std::string quoted;
  };
  const Case cases[] = {
      {"", '\'', "''"},
      {"/music/a.mp3", '\'', "'/music/a.mp3'"},
      {"/music/it's/d'n'b.mp3", '\'', "'/music/it''s/d''n''b.mp3'"},
      {"''", '\'', "''''''"},
      {"a`b'c\"d", '`', "`a``b'c\"d`"},
      {std::string("x\0y", 3), '\'', std::string("'x\0y'", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Quoted(c.text, c.quote), c.quoted);
  }
  EXPECT_EQ(QuotedPath("/m/it's.mp3"), "'/m/it''s.mp3'");
}

}  // namespace
}  // namespace kalvira
