// The listener account against the private server, as a hostile listener holding the
// program's credentials would use it: the program's own client on the account every
// copy of the program carries. What the program does works; everything else is refused
// by the server itself; a refusal takes each feature's own failure path; and the chat's
// rules hold whatever the session sets.
#include "online/listener_account.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/exception.h"
#include "dbclient/my_errors.h"
#include "online/chat_feed.h"
#include "online/credential_cipher.h"
#include "online/login.h"
#include "online/message_send.h"
#include "online/online_texts.h"
#include "online/plugin_list.h"
#include "online/service_config.h"
#include "online/sql_text.h"
#include "online/update_check.h"
#include "tests/online/service_fixture.h"
#include "tests/support/db_connection.h"

namespace kalvira {
namespace {

using testing::server_errors::kColumnAccessDenied;
using testing::server_errors::kPrivilegeNeeded;
using testing::server_errors::kSchemaAccessDenied;
using testing::server_errors::kTableAccessDenied;
constexpr int kChatRuleRefused = testing::server_errors::kSignal;  // the rules' SIGNAL

class ListenerAccountTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Sql("INSERT INTO ut_versions VALUES (0, 50091215, 'https://example.org/get');"
        "INSERT INTO ut_plugins (name, size, version, link) VALUES "
        "('Эквалайзер', 120, '1.0', 'https://example.org/eq.zip');"
        "INSERT INTO ut_users (email, password, is_banned) VALUES ('me@example.org', " +
        QuoteSqlText(EncryptCredential("Пароль")) +
        ", 0);"
        "INSERT INTO ut_messages (user, message) VALUES ('Радио', 'Добро пожаловать')");
    db_.Configure();
  }

  // Runs `sql` on the program's own connection; the server's error code, 0 on success.
  int Refusal(const std::string& sql) {
    try {
      TServiceDatabase::Run(db_.dfqup, sql);
    } catch (const EMyError& e) {
      return e.ErrorCode();
    }
    return 0;
  }

  // The log entries written since `before` entries.
  std::vector<std::string> LogSince(std::size_t before) const {
    const std::vector<std::string> log = Log();
    return {log.begin() + static_cast<std::ptrdiff_t>(before), log.end()};
  }

  // Everything the service holds, as the administrative account sees it.
  std::string Snapshot() {
    return Sql(
        "CHECKSUM TABLE ut_messages, ut_users, ut_plugins, ut_versions, ut_nick_waits;"
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE();"
        "SELECT TRIGGER_NAME, ACTION_STATEMENT FROM information_schema.TRIGGERS "
        "WHERE TRIGGER_SCHEMA = DATABASE();"
        "SELECT COUNT(*) FROM mysql.global_priv WHERE User = 'evil';"
        "SELECT COUNT(*) FROM information_schema.SCHEMATA "
        "WHERE SCHEMA_NAME = 'kalvira_evil'");
  }

  testing::RecordingMessageBox box_;
  testing::RecordingShell shell_;
};

// Every statement of the online features, through the features themselves.
TEST_F(ListenerAccountTest, EveryFeatureWorks) {
  ChatFetch fetch = FetchChatMessages(db_, folder_.Settings());
  EXPECT_EQ(fetch.lines, std::vector<std::string>{"Радио: Добро пожаловать<br>"});

  SendChatMessage(db_, folder_.Settings(), "me@example.org", "Привет");
  EXPECT_EQ(FetchChatMessages(db_, folder_.Settings()).lines.front(), "me@example.org: Привет<br>");

  TLogin login(db_.dnvjhe, folder_.Settings(), box_);
  EXPECT_EQ(login.LoginToService("me@example.org", "Пароль", [] {}), TLogin::Outcome::kSuccess);

  const std::vector<PluginItem> plugins = LoadPluginList(db_.dnvjhe);
  ASSERT_EQ(plugins.size(), 1u);
  EXPECT_EQ(plugins[0].link, "https://example.org/eq.zip");

  std::vector<int> exits;
  EXPECT_FALSE(CheckForProgramUpdate(db_, folder_.Settings(), box_, shell_,
                                     [&](int code) { exits.push_back(code); }));
  EXPECT_TRUE(exits.empty());
  EXPECT_TRUE(box_.requests.empty());
  EXPECT_TRUE(Log().empty());
}

// What a hostile listener would try: rewrite the download page or the plug-in links,
// rewrite or delete the chat, pin a message with a huge id, make accounts, read what
// the program never reads, change the schema, the rules or the server. The server
// refuses each, and the service is as it was.
TEST_F(ListenerAccountTest, TheServerRefusesEverythingElse) {
  const std::string before = Snapshot();
  const struct {
    const char* sql;
    int code;
  } cases[] = {
      {"UPDATE ut_versions SET link = 'https://evil.example/kalvira.exe'", kTableAccessDenied},
      {"INSERT INTO ut_versions VALUES (1, 99999999, 'x')", kTableAccessDenied},
      {"DELETE FROM ut_versions", kTableAccessDenied},
      {"UPDATE ut_plugins SET link = 'file:///bin/sh'", kTableAccessDenied},
      {"INSERT INTO ut_plugins (name, size, version, link) VALUES ('x', 1, '1', 'x')",
       kTableAccessDenied},
      {"UPDATE ut_messages SET message = 'rewritten'", kTableAccessDenied},
      {"DELETE FROM ut_messages", kTableAccessDenied},
      {"TRUNCATE TABLE ut_messages", kTableAccessDenied},
      {"REPLACE INTO ut_messages (user, message) VALUES ('a', 'b')", kTableAccessDenied},
      {"INSERT INTO ut_messages (user, message) VALUES ('a', 'b') "
       "ON DUPLICATE KEY UPDATE message = 'c'",
       kTableAccessDenied},
      {"INSERT INTO ut_messages (id, user, message) VALUES (4294967295, 'top', 'pinned')",
       kColumnAccessDenied},
      {"INSERT INTO ut_users (email, password) VALUES ('evil@example.org', 'x')",
       kTableAccessDenied},
      {"UPDATE ut_users SET is_banned = 0", kTableAccessDenied},
      {"SELECT id FROM ut_users", kColumnAccessDenied},
      {"SELECT * FROM ut_users", kColumnAccessDenied},
      {"SELECT * FROM ut_nick_waits", kTableAccessDenied},
      {"DELETE FROM ut_nick_waits", kTableAccessDenied},
      {"DROP TABLE ut_messages", kTableAccessDenied},
      {"ALTER TABLE ut_messages MODIFY message LONGTEXT", kTableAccessDenied},
      {"CREATE TABLE ut_evil (id INT)", kTableAccessDenied},
      {"CREATE VIEW ut_evil AS SELECT 1", kTableAccessDenied},
      {"DROP TRIGGER ut_messages_rules", kTableAccessDenied},
      {"CREATE TEMPORARY TABLE ut_evil (id INT)", kSchemaAccessDenied},
      {"LOCK TABLES ut_messages WRITE", kSchemaAccessDenied},
      {"CREATE PROCEDURE ut_evil() SELECT 1", kSchemaAccessDenied},
      {"CREATE DATABASE kalvira_evil", kSchemaAccessDenied},
      {"SELECT * FROM mysql.global_priv", kTableAccessDenied},
      {"CREATE USER 'evil'@'%'", kPrivilegeNeeded},
      {"SET GLOBAL max_connections = 1", kPrivilegeNeeded},
      {"GRANT SELECT ON ut_messages TO CURRENT_USER", kTableAccessDenied},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Refusal(c.sql), c.code) << c.sql;
  }
  EXPECT_EQ(Snapshot(), before);
}

// Without one of its privileges each feature fails the way its own failure handling
// says, and nothing else: one log entry, the denied box, an error for the general report.
TEST_F(ListenerAccountTest, EachPrivilegeIsNeededAndItsLossTakesTheFeaturesFailurePath) {
  using Texts = std::vector<std::string>;
  const struct {
    const char* revoke;
    std::function<void()> feature;
    Texts log;
  } cases[] = {
      {"SELECT (id, user, message) ON ut_messages",
       [&] { EXPECT_TRUE(FetchChatMessages(db_, folder_.Settings()).failed); },
       Texts{std::string(online_texts::kChatFeedFailed)}},
      {"INSERT (user, message) ON ut_messages",
       [&] { SendChatMessage(db_, folder_.Settings(), "me@example.org", "Привет"); },
       Texts{std::string(online_texts::kSendFailed)}},
      {"SELECT (email, password, is_banned) ON ut_users",
       [&] {
         TLogin login(db_.dnvjhe, folder_.Settings(), box_);
         box_.requests.clear();
         EXPECT_EQ(login.LoginToService("me@example.org", "Пароль", [] {}),
                   TLogin::Outcome::kDenied);
         ASSERT_EQ(box_.requests.size(), 1u);
         EXPECT_EQ(box_.requests[0].text, "Пользователю \"me@example.org\" запрещен доступ");
       },
       Texts{std::string(online_texts::kLoginFailed)}},
      {"SELECT ON ut_plugins", [&] { EXPECT_THROW(LoadPluginList(db_.dnvjhe), Exception); },
       Texts{}},
      {"SELECT (id_main, version, link) ON ut_versions",
       [&] {
         EXPECT_FALSE(CheckForProgramUpdate(db_, folder_.Settings(), box_, shell_,
                                            [](int) { ADD_FAILURE() << "ended"; }));
       },
       Texts{std::string(online_texts::kUpdateCheckFailed),
             std::string(online_texts::kUpdateQueryFailed)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.revoke);
    Sql(std::string("REVOKE ") + c.revoke + " FROM '" + listener_.user + "'@'%'");
    const std::size_t before = Log().size();
    c.feature();
    EXPECT_EQ(LogSince(before), c.log);
    ProvideListener();  // back to its privileges
  }
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM ut_messages"), "1\n");
  EXPECT_TRUE(shell_.urls.empty());
}

// The limits the server keeps: lengths and one message per nick a minute, also for a
// session that has switched strict mode off (where a value too long for its column is
// cut, not refused), set its own clock and moved its time zone.
TEST_F(ListenerAccountTest, ChatRulesHoldWhateverTheSessionSets) {
  for (const char* setting :
       {"SET SESSION sql_mode = ''", "SET timestamp = 1", "SET time_zone = '+12:00'"}) {
    TServiceDatabase::Run(db_.dfqup, setting);
  }
  const std::string nick_max(kServiceNickMaxLength, 'n');
  const std::string message_max(kServiceMessageMaxLength, 'm');
  const struct {
    std::string user;
    std::string message;
    int code;
  } cases[] = {
      {nick_max, "longest nick", 0},
      {nick_max + "n", "nick one too long", kChatRuleRefused},
      {std::string(kServiceNickMaxLength + 1000, 'x'), "nick cut by the column", kChatRuleRefused},
      {"long message", message_max, 0},
      {"long message 2", message_max + "m", kChatRuleRefused},
      {"long message 3", std::string(70000, 'm'), kChatRuleRefused},
      {nick_max, "second within the minute", kChatRuleRefused},
      {"Long Message ", "the same nick, as the server compares it", kChatRuleRefused},
      {"someone else", "another nick", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Refusal("insert into ut_messages (user,message) values (" + QuoteSqlText(c.user) +
                      "," + QuoteSqlText(c.message) + ")"),
              c.code)
        << c.user.substr(0, 20) << " / " << c.message.substr(0, 20);
  }
  EXPECT_EQ(Sql("SELECT CHAR_LENGTH(user), CHAR_LENGTH(message) FROM ut_messages WHERE id > 1 "
                "ORDER BY id"),
            std::to_string(kServiceNickMaxLength) + "\t12\n" + "12\t" +
                std::to_string(kServiceMessageMaxLength) + "\n12\t12\n");

  // The wait, moved back on the server's clock instead of waited out: well inside it
  // the nick is refused (the margin leaves a slow machine time between the two
  // statements), a second after it the nick posts again, as the window's minute does.
  for (const int ago : {kServiceWaitSeconds - 20, kServiceWaitSeconds + 1}) {
    SCOPED_TRACE(ago);
    Sql("UPDATE ut_nick_waits SET sent = SYSDATE(6) - INTERVAL " + std::to_string(ago) + " SECOND");
    EXPECT_EQ(Refusal("insert into ut_messages (user,message) values ('someone else','again')"),
              ago < kServiceWaitSeconds ? kChatRuleRefused : 0);
  }
  // A refused insert is the send's failure: logged, nothing shown, nothing stored.
  SendChatMessage(db_, folder_.Settings(), "someone else", "and again");
  EXPECT_EQ(Log(), std::vector<std::string>{std::string(online_texts::kSendFailed)});
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM ut_messages"), "5\n");
}

// The most the message window sends: the hidden mode's markup around an address as long
// as the account table holds, and a message of the hidden mode's length. It passes.
TEST_F(ListenerAccountTest, TheWindowsLongestSendPasses) {
  const std::string address = std::string(kServiceAddressMaxLength - 12, 'a') + "@example.org";
  ASSERT_EQ(address.size(), kServiceAddressMaxLength);
  Sql("INSERT INTO ut_users (email, password) VALUES ('" + address + "', 'x')");  // it fits
  testing::RecordingBeeper beeper;
  TMessageSend send(box_, beeper, [&](const std::string& user, const std::string& message) {
    SendChatMessage(db_, folder_.Settings(), user, message);
  });
  ASSERT_TRUE(send.KeyDown(kAccessPhrase, true));
  std::string message;
  for (std::size_t i = 0; i < send.MaxLength(); ++i) message += "ж";
  ASSERT_TRUE(send.Send(address, message));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(Sql("SELECT CHAR_LENGTH(user), CHAR_LENGTH(message) FROM ut_messages WHERE user "
                "LIKE '<B>%'"),
            std::to_string(kServiceNickMaxLength) + "\t" +
                std::to_string(kServiceMessageMaxLength) + "\n");
}

TEST(ListenerAccountNameTest, LettersDigitsAndThreeMarks) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"kalvira_radio_5", true},
      {"a", true},
      {"A.b-c_9", true},
      {std::string(80, 'x'), true},
      {"", false},
      {std::string(81, 'x'), false},
      {"it's", false},
      {"back\\slash", false},
      {"a b", false},
      {"a@b", false},
      {"a%", false},
      {"Ёж", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsListenerAccountName(c.name), c.valid) << c.name;
}

// The hash the account is made with is the server's own PASSWORD() of the bytes the
// program's client sends: the password in Windows-1251.
TEST(NativePasswordHashTest, IsTheServersHashOfTheWindows1251Bytes) {
  ASSERT_TEST_SERVICE(service);
  for (const std::string password : {"password", "Пароль 'ё' \\ €", "x"}) {
    const auto server = testing::RunMariadbClient(
        service, "SELECT PASSWORD(CONVERT(" + QuoteSqlText(password) + " USING cp1251))",
        "--default-character-set=utf8mb4");
    ASSERT_TRUE(server);
    EXPECT_EQ(NativePasswordHash(password) + "\n", *server) << password;
  }
}

}  // namespace
}  // namespace kalvira
