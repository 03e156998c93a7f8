// The listener account and the chat's rules on every node of the cluster: one cluster of
// three nodes behind the front (scripts/service-cluster.sh), whose start made the tables,
// the rules' trigger and the listener account once, through the front, with kalvira-admin.
//
// On every node, straight to it with the program's own client and the listener account:
// the account logs in and reads what the program reads, posts under a nick, and is
// refused what the program never does, including switching replication off for its
// session (which would leave its rows on one node only). A nick that posted on one node
// is refused on every other within the wait.
//
// Two messages under one nick at the same instant, one on each of two nodes: exactly one
// is stored, on every node, and the other is refused, also for a session that has
// switched off the node's own retry of an insert that lost a conflict.
//
// Threads: the race runs two threads, each with its own connection and records, meeting
// at a barrier before every insert; the test thread reads the records after joining them.
#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/service_url.h"
#include "dbclient/my_errors.h"
#include "dbclient/my_query.h"
#include "online/message_send.h"
#include "online/service_config.h"
#include "online/service_database.h"
#include "online/service_statements.h"
#include "online/sql_text.h"
#include "tests/service/service_cluster.h"

namespace kalvira {
namespace {

using testing::server_errors::kDeadlock;
using testing::server_errors::kPrivilegeNeeded;
using testing::server_errors::kTableAccessDenied;
using testing::server_errors::kTriggerNeedsSuper;
constexpr int kChatRuleRefused = testing::server_errors::kSignal;  // the rules' SIGNAL

const char* const kAddress = "listener@kalvira.example.org";
const char* const kDownload = "https://kalvira.example.org/download";
const char* const kPluginLink = "https://kalvira.example.org/plugins/eq.zip";

// A connection and its query on one URL.
struct Session {
  explicit Session(const ServiceUrl& url) {
    testing::ConnectTo(url, connection);
    query.SetConnection(&connection);
  }
  // The first column of the first row of `sql`'s reply.
  std::string Value(const std::string& sql) {
    TServiceDatabase::Run(query, sql);
    return query.AtEnd() ? std::string() : query.Fields(0).TextValue();
  }
  // 0 when the server runs `sql`, otherwise its error code.
  int Refusal(const std::string& sql) {
    try {
      TServiceDatabase::Run(query, sql);
    } catch (const EMyError& e) {
      return e.ErrorCode();
    }
    return 0;
  }
  TMyConnection connection;
  TMyQuery query;
};

class ClusterListenerTest : public testing::ClusterTest {
 protected:
  // One cluster for the suite, with a version, a plug-in and an account for the
  // listener to read, written once through the front.
  static void SetUpTestSuite() {
    if (!StartCluster()) return;
    Session admin(cluster_->AdminUrl());
    for (const std::string& sql : {
             "INSERT INTO ut_versions VALUES (0, 50091215, " + QuoteSqlText(kDownload) + ")",
             "INSERT INTO ut_plugins (name, size, version, link) VALUES ('Эквалайзер', 120, "
             "'1.0', " +
                 QuoteSqlText(kPluginLink) + ")",
             "INSERT INTO ut_users (email, password) VALUES (" + QuoteSqlText(kAddress) +
                 ", 'stored-cipher-text')",
         }) {
      TServiceDatabase::Run(admin.query, sql);
    }
  }
  // user -> how many rows ut_messages holds under it on node `n`, read once the node has
  // applied everything the cluster committed before the read.
  static std::map<std::string, int> MessagesOnNode(int n, const std::string& like) {
    Session admin(cluster_->NodeUrl(n));
    TServiceDatabase::Run(admin.query, "SET SESSION wsrep_sync_wait = 1");
    TServiceDatabase::Run(admin.query,
                          "SELECT user, COUNT(*) AS n FROM ut_messages WHERE user "
                          "LIKE " +
                              QuoteSqlText(like) + " GROUP BY user");
    std::map<std::string, int> counts;
    for (; !admin.query.AtEnd(); admin.query.MoveNext()) {
      counts[admin.query.FieldNamed("user").TextValue()] =
          static_cast<int>(admin.query.FieldNamed("n").IntValue());
    }
    return counts;
  }
};

std::string NickOf(int node) {
  return "узел " + std::to_string(node);
}

TEST_F(ClusterListenerTest, TheAccountAndTheChatsRulesHoldOnEveryNode) {
  for (int n = 1; n <= kNodes; ++n) {
    SCOPED_TRACE("node" + std::to_string(n));
    Session listener(cluster_->ListenerNodeUrl(n));
    // It logs in on this very node and reads what the program reads, as written through
    // the front. The first read waits until the node has applied what was written.
    TServiceDatabase::Run(listener.query, "SET SESSION wsrep_sync_wait = 1");
    EXPECT_EQ(listener.Value("SELECT @@wsrep_node_name"), "node" + std::to_string(n));
    EXPECT_EQ(listener.Refusal(std::string(statements::kChatQuery)), 0);
    TServiceDatabase::Run(listener.query, statements::VersionQuery());
    EXPECT_EQ(listener.query.FieldNamed("link").TextValue(), kDownload);
    TServiceDatabase::Run(listener.query, std::string(statements::kPluginQuery));
    EXPECT_EQ(listener.query.FieldNamed("link").TextValue(), kPluginLink);
    EXPECT_EQ(listener.Value(statements::PasswordOfAccount(kAddress)), "stored-cipher-text");
    // It posts under a nick of its own, within the lengths.
    EXPECT_EQ(listener.Refusal(statements::InsertMessage(NickOf(n), "Привет с узла")), 0);
    EXPECT_EQ(listener.Refusal(statements::InsertMessage(
                  std::string(kServiceNickMaxLength + 1, 'n'), "nick one too long")),
              kChatRuleRefused);
    EXPECT_EQ(listener.Refusal(statements::InsertMessage(
                  "длинное", std::string(kServiceMessageMaxLength + 1, 'm'))),
              kChatRuleRefused);
    // And nothing the program does not do; least of all taking its session out of
    // replication, where its rows would stay on this node alone.
    const struct {
      const char* sql;
      int code;
    } refused[] = {
        {"UPDATE ut_versions SET link = 'https://evil.example/kalvira.exe'", kTableAccessDenied},
        {"DELETE FROM ut_messages", kTableAccessDenied},
        {"DELETE FROM ut_nick_waits", kTableAccessDenied},
        {"DROP TRIGGER ut_messages_rules", kTriggerNeedsSuper},
        {"CREATE USER 'evil'@'%'", kPrivilegeNeeded},
        {"SET SESSION wsrep_on = OFF", kPrivilegeNeeded},
        {"SET SESSION sql_log_bin = 0", kPrivilegeNeeded},
        {"SET GLOBAL wsrep_desync = ON", kPrivilegeNeeded},
    };
    for (const auto& r : refused) EXPECT_EQ(listener.Refusal(r.sql), r.code) << r.sql;
  }
  // Every nick that posted on one node waits on every other.
  for (int n = 1; n <= kNodes; ++n) {
    Session listener(cluster_->ListenerNodeUrl(n));
    TServiceDatabase::Run(listener.query, "SET SESSION wsrep_sync_wait = 1");
    listener.Value(std::string(statements::kChatQuery));  // caught up with the others
    for (int other = 1; other <= kNodes; ++other) {
      if (other == n) continue;
      EXPECT_EQ(listener.Refusal(statements::InsertMessage(NickOf(other), "ещё раз")),
                kChatRuleRefused)
          << NickOf(other) << " again, on node" << n;
    }
  }
  for (int n = 1; n <= kNodes; ++n) {
    EXPECT_EQ(MessagesOnNode(n, "узел %"),
              (std::map<std::string, int>{{NickOf(1), 1}, {NickOf(2), 1}, {NickOf(3), 1}}))
        << "node" << n;
  }
}

// The rule's state lives in one row per nick, written by every insert under it, so two
// inserts under one nick on two nodes write the same row: either the later one sees the
// earlier (the rule refuses it) or the two meet in the nodes' conflict check, where the
// later loses. The node re-runs an insert that lost once (wsrep_retry_autocommit), which
// then meets the rule; a session that switched that off gets the conflict itself.
TEST_F(ClusterListenerTest, OneNickAtOnceOnTwoNodesStoresOneMessage) {
  constexpr int kRounds = 20;
  const struct {
    const char* session;
    const char* setting;  // run first on both sessions
  } cases[] = {
      {"as the program sends", nullptr},
      {"with the node's retry switched off", "SET SESSION wsrep_retry_autocommit = 0"},
  };
  // Conflicts the nodes detected: lost certifications and local inserts aborted by an
  // earlier one being applied.
  const auto conflicts = [] {
    long sum = 0;
    for (int n = 1; n <= 2; ++n) {
      Session admin(cluster_->NodeUrl(n));
      for (const char* name : {"wsrep_local_cert_failures", "wsrep_local_bf_aborts"}) {
        sum += std::stol(admin.Value(std::string("SELECT VARIABLE_VALUE FROM "
                                                 "information_schema.GLOBAL_STATUS WHERE "
                                                 "VARIABLE_NAME = '") +
                                     name + "'"));
      }
    }
    return sum;
  };
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c].session);
    const std::string prefix = "гонка " + std::to_string(c) + " ";
    std::vector<std::unique_ptr<Session>> sessions;
    for (int n = 1; n <= 2; ++n) {
      sessions.push_back(std::make_unique<Session>(cluster_->ListenerNodeUrl(n)));
      if (cases[c].setting != nullptr)
        TServiceDatabase::Run(sessions.back()->query, cases[c].setting);
      ASSERT_EQ(sessions.back()->Value("SELECT @@wsrep_node_name"), "node" + std::to_string(n));
    }
    const long conflicts_before = conflicts();
    std::vector<int> codes[2];
    std::barrier meet(2);
    std::vector<std::thread> threads;
    for (int s = 0; s < 2; ++s) {
      threads.emplace_back([&, s] {
        for (int round = 0; round < kRounds; ++round) {
          const std::string sql = statements::InsertMessage(prefix + std::to_string(round),
                                                            "с узла " + std::to_string(s + 1));
          meet.arrive_and_wait();
          codes[s].push_back(sessions[s]->Refusal(sql));
        }
      });
    }
    for (std::thread& t : threads) t.join();
    const long met = conflicts() - conflicts_before;

    std::map<int, int> refusals;  // code -> rounds
    for (int round = 0; round < kRounds; ++round) {
      const int a = codes[0][round];
      const int b = codes[1][round];
      EXPECT_TRUE((a == 0) != (b == 0)) << "round " << round << ": " << a << ", " << b;
      ++refusals[a != 0 ? a : b];
    }
    for (const auto& [code, rounds] : refusals) {
      EXPECT_TRUE(code == kChatRuleRefused || code == kDeadlock) << code << " in " << rounds;
    }
    std::map<std::string, int> once;
    for (int round = 0; round < kRounds; ++round) once[prefix + std::to_string(round)] = 1;
    for (int n = 1; n <= kNodes; ++n)
      EXPECT_EQ(MessagesOnNode(n, prefix + "%"), once) << "node" << n;
    // The inserts did meet: without conflicts the rounds showed only the plain wait.
    EXPECT_GT(met, 0) << "no round met a conflict";
    std::printf(
        "one nick at once on two nodes, %s: %d rounds, refused by the rule %d, by the "
        "conflict %d; conflicts the nodes met %ld\n",
        cases[c].session, kRounds, refusals[kChatRuleRefused], refusals[kDeadlock], met);
  }
}

}  // namespace
}  // namespace kalvira
