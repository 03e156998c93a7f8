// The quoting of text values and names for the service's SQL, by itself and as the
// private server reads it back in every SQL mode.
#include "online/sql_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/cp1251.h"
#include "tests/support/test_support.h"

namespace kalvira {
namespace {

TEST(QuoteSqlTextTest, Forms) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "''"},
      {"abc", "'abc'"},
      {"O'Brien", "'O''Brien'"},
      {"''", "''''''"},
      {"Привет \"мир\"", "'Привет \"мир\"'"},
      {"tab\tline\n", "'tab\tline\n'"},
      {"\\", "CONCAT(CAST(X'5C' AS CHAR))"},
      {"a\\'b", "CONCAT('a',CAST(X'5C' AS CHAR),'''b')"},
      {std::string("x\0\\y\\", 5), "CONCAT('x',CAST(X'005C' AS CHAR),'y',CAST(X'5C' AS CHAR))"},
  };
  for (const auto& [value, quoted] : cases) EXPECT_EQ(QuoteSqlText(value), quoted);
  EXPECT_EQ(QuoteSqlIdentifier("a`b"), "`a``b`");
}

// Values that break a naive quoting in one SQL mode or the other.
const std::vector<std::string>& HostileValues() {
  static const std::vector<std::string> values = {
      "",
      "O'Brien",
      "\\",
      "end\\",
      "\\'",
      "\\\\'",
      "\\'); DROP TABLE t; -- ",
      "'); DROP TABLE t; -- ",
      "\\x\\n\\0\\%\\_\\Z",
      std::string("nul\0in\0", 8),
      std::string("\\\0'", 3),
      "tab\tline\ncr\r\x01\x1f\x7f;",
      "Привет, «мир» ж\\'ё №",
      "€ ž 中 😀",
  };
  return values;
}

// The server reads each quoted value back exactly, with and without NO_BACKSLASH_ESCAPES
// and in either connection character set.
TEST(QuoteSqlTextTest, ServerReadsTheExactValueInEverySqlMode) {
  ASSERT_TEST_SERVICE(service);
  for (const std::string mode : {"", "NO_BACKSLASH_ESCAPES", "ANSI,NO_BACKSLASH_ESCAPES"}) {
    for (const bool cp1251 : {false, true}) {
      SCOPED_TRACE(mode + (cp1251 ? " cp1251" : " utf8mb4"));
      std::string sql = "SET SESSION sql_mode='" + mode + "';\n";
      std::string expected;
      for (const std::string& value : HostileValues()) {
        sql += "SELECT HEX(" + QuoteSqlText(value) + ");\n";
        expected += testing::HexBytes(cp1251 ? Utf8ToCp1251(value) : value) + "\n";
      }
      const auto reply = testing::RunMariadbClient(
          service, cp1251 ? Utf8ToCp1251(sql) : sql,
          cp1251 ? "--default-character-set=cp1251" : "--default-character-set=utf8mb4");
      ASSERT_TRUE(reply);
      EXPECT_EQ(*reply, expected);
    }
  }
}

TEST(QuoteSqlTextTest, StoredAndComparedLikeAPlainLiteral) {
  ASSERT_TEST_SERVICE(service);
  for (const std::string mode : {"", "NO_BACKSLASH_ESCAPES"}) {
    SCOPED_TRACE(mode);
    std::string sql = "SET SESSION sql_mode='" + mode + "';\n";
    sql +=
        "CREATE TEMPORARY TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v TEXT) "
        "DEFAULT CHARSET=cp1251;\n";
    std::string expected;
    for (const std::string& value : HostileValues()) {
      sql += "INSERT INTO t (v) VALUES (" + QuoteSqlText(value) + ");\n";
      expected += testing::HexBytes(Utf8ToCp1251(value)) + "\n";
    }
    sql += "SELECT HEX(v) FROM t ORDER BY id;\n";
    // Case-insensitive comparison with the column, as for a plain literal.
    sql += "SELECT COUNT(*) FROM t WHERE v = " + QuoteSqlText("ПРИВЕТ, «МИР» Ж\\'Ё №") + ";\n";
    expected += "1\n";
    const auto reply =
        testing::RunMariadbClient(service, Utf8ToCp1251(sql), "--default-character-set=cp1251");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, expected);
  }
}

}  // namespace
}  // namespace kalvira
