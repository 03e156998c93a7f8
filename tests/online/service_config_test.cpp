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

}  // namespace
}  // namespace kalvira
