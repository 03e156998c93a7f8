#include "online/service_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/cp1251.h"
#include "base/exception.h"
#include "dbclient/my_connection.h"
#include "dbclient/my_query.h"
#include "tests/support/test_support.h"

namespace kalvira {
namespace {

bool IsLatinLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Lengths of the groups of `value` split at `separator`; empty when any other character
// than letters and digits appears.
std::vector<std::size_t> GroupLengths(const std::string& value, char separator) {
  std::vector<std::size_t> groups(1, 0);
  for (const char c : value) {
    if (c == separator) {
      groups.push_back(0);
    } else if (IsLatinLetterOrDigit(c)) {
      ++groups.back();
    } else {
      return {};
    }
  }
  return groups;
}

// Sets or unsets KALVIRA_SERVICE for one test and restores it afterwards.
class ScopedServiceVariable {
 public:
  explicit ScopedServiceVariable(const char* value) {
    if (const char* old = std::getenv("KALVIRA_SERVICE")) old_ = old;
    if (value == nullptr) {
      unsetenv("KALVIRA_SERVICE");
    } else {
      setenv("KALVIRA_SERVICE", value, 1);
    }
  }
  ~ScopedServiceVariable() {
    if (old_) {
      setenv("KALVIRA_SERVICE", old_->c_str(), 1);
    } else {
      unsetenv("KALVIRA_SERVICE");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(ServiceConfigTest, BuiltInValuesHaveTheirForm) {
  const std::string server = BuiltInServiceServer();
  EXPECT_EQ(server.size(), 24u);
  EXPECT_EQ(GroupLengths(server, '.'), (std::vector<std::size_t>{5, 7, 4, 2, 2})) << server;
  const std::string user = BuiltInServiceUsername();
  EXPECT_EQ(user.size(), 16u);
  EXPECT_EQ(GroupLengths(user, '_'), (std::vector<std::size_t>{7, 5, 2})) << user;
  EXPECT_EQ(GroupLengths(BuiltInServicePassword(), '_'), (std::vector<std::size_t>{8}));
  // Built afresh, always the same.
  EXPECT_EQ(BuiltInServiceServer(), server);
}

TEST(ServiceConfigTest, BuiltInServiceWithoutTheVariable) {
  const ScopedServiceVariable unset(nullptr);
  const ServiceSettings settings = ServiceConnectionSettings();
  EXPECT_EQ(settings.server, BuiltInServiceServer());
  EXPECT_EQ(settings.port, 3306);
  EXPECT_EQ(settings.username, BuiltInServiceUsername());
  EXPECT_EQ(settings.password, BuiltInServicePassword());
  EXPECT_EQ(settings.database, "kalvira");
  EXPECT_EQ(settings.charset, "cp1251");
}

TEST(ServiceConfigTest, VariableReplacesTheBuiltInService) {
  const ScopedServiceVariable set("mysql://op:p%40ss@db.local:3310/radio");
  const ServiceSettings settings = ServiceConnectionSettings();
  EXPECT_EQ(settings.server, "db.local");
  EXPECT_EQ(settings.port, 3310);
  EXPECT_EQ(settings.username, "op");
  EXPECT_EQ(settings.password, "p@ss");
  EXPECT_EQ(settings.database, "radio");
  EXPECT_EQ(settings.charset, "cp1251");
}

TEST(ServiceConfigTest, MalformedVariableIsAnError) {
  const ScopedServiceVariable set("db.local:3306");
  try {
    ServiceConnectionSettings();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid KALVIRA_SERVICE value");
  }
}

TEST(ServiceConfigTest, ConfiguringAgainKeepsTheConnectionOpen) {
  ASSERT_TEST_SERVICE(service);
  TMyConnection connection("dbfncn");
  ConfigureServiceConnection(connection);
  EXPECT_EQ(connection.Server(), service.host);
  EXPECT_EQ(connection.Port(), service.port);
  EXPECT_EQ(connection.Username(), service.user);
  EXPECT_EQ(connection.Database(), service.schema);
  EXPECT_EQ(connection.Options().Charset(), "cp1251");
  TMyQuery query("dfqup");
  query.SetConnection(&connection);
  query.SetSQL("SELECT @@character_set_client AS cs");
  query.Execute();
  EXPECT_EQ(query.FieldNamed("cs").TextValue(), "cp1251");
  const auto thread = connection.ThreadId();
  ConfigureServiceConnection(connection);
  EXPECT_TRUE(connection.Connected());
  EXPECT_EQ(connection.ThreadId(), thread);
}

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
