// The plug-in list against the private server.
#include "online/plugin_list.h"

#include <gtest/gtest.h>

#include "base/exception.h"
#include "online/online_texts.h"
#include "tests/online/service_fixture.h"

namespace kalvira {
namespace {

using PluginListTest = testing::ServiceTest;

TEST_F(PluginListTest, RowsInServerOrderWithTheSizeInKb) {
  // Configure runs before the first load; an empty table then yields an empty list rather than a
  // failure.
  db_.Configure();
  EXPECT_TRUE(LoadPluginList(db_.dnvjhe).empty());
  Sql("INSERT INTO ut_plugins (name, size, version, link) VALUES "
      "('Эквалайзер', 120, '1.0', 'https://example.org/eq.zip'),"
      "('<b>Skin</b> \\'x\\'', 0, '2.0 beta', 'file:///tmp/a b')");
  // The backslash-quotes in the second row are SQL escapes, so the stored name holds plain quotes.
  std::vector<PluginItem> items = LoadPluginList(db_.dnvjhe);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "Эквалайзер");
  EXPECT_EQ(items[0].size, "120 Kb");
  EXPECT_EQ(items[0].version, "1.0");
  EXPECT_EQ(items[0].link, "https://example.org/eq.zip");
  // Markup in a name comes back exactly as stored, with the SQL escapes of the quotes gone.
  EXPECT_EQ(items[1].name, "<b>Skin</b> 'x'");
  // A size of 0 still gets its unit, so every size carries " Kb".
  EXPECT_EQ(items[1].size, "0 Kb");
  // Read again at every call.
  Sql("INSERT INTO ut_plugins (name, size, version, link) VALUES ('c', 1, '1', 'l')");
  EXPECT_EQ(LoadPluginList(db_.dnvjhe).size(), 3u);
  EXPECT_EQ(db_.dnvjhe.SQL(), "select * from ut_plugins");
}

// "Установить" opens web addresses only; anything else is logged, and never copied into
// the log, where a line break could forge entries.
TEST(InstallPluginTest, OpensWebAddressesOnlyAndLogsTheRest) {
  testing::ProgramFolder folder;
  testing::RecordingShell shell;
  const std::vector<std::string> links = {"https://example.org/eq.zip",
                                          "file:///home/listener/.bashrc",
                                          "javascript:void(0)",
                                          "C:\\Windows\\system32\\cmd.exe",
                                          "https://admin:pw@example.org/",
                                          "http://example.org/\r\n[ZAMRACONFIG]\r\nSKIN=x",
                                          "http://example.org/eq.zip"};
  // Every link goes through the same call; since each refusal logs the same text, only the count
  // of entries can be checked.
  for (const std::string& link : links) InstallPlugin(link, shell, folder.Settings());
  // Only the two plain web addresses reach the shell; the one carrying a user and password and the
  // one with line breaks are refused despite their http prefix.
  EXPECT_EQ(shell.urls,
            (std::vector<std::string>{"https://example.org/eq.zip", "http://example.org/eq.zip"}));
  // Five refusals give five identical entries: the fixed text, never the link.
  EXPECT_EQ(folder.LogMessages(),
            std::vector<std::string>(5, std::string(online_texts::kPluginLinkRefused)));
  // The line breaks in the refused link added no SKIN key to the settings.
  EXPECT_EQ(folder.Settings().ReadConfigValue("SKIN"), "");
}

TEST_F(PluginListTest, FailureIsNotCaught) {
  db_.Configure();
  Sql("DROP TABLE ut_plugins");
  EXPECT_THROW(LoadPluginList(db_.dnvjhe), Exception);
  // After the failure the query reports that it is at its end.
  EXPECT_TRUE(db_.dnvjhe.AtEnd());
  // Columns of other names are a failure too.
  Sql("CREATE TABLE ut_plugins (title TEXT); INSERT INTO ut_plugins VALUES ('a')");
  // A table with only a title column also throws, so the load needs the expected column names.
  EXPECT_THROW(LoadPluginList(db_.dnvjhe), Exception);
}

}  // namespace
}  // namespace kalvira
