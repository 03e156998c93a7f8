// The service as a cluster under a node failure. Six listeners, each with a connection of
// its own made the program's way (the service settings, the program's statements through
// TServiceDatabase), fetch the chat and insert messages through the front of a
// three-node cluster while node 1 is killed with SIGKILL and later revived. Each
// connection asks its node for its name when it (re)connects, so every statement is known
// to have run on one node.
//
// Afterwards, read on each node directly: the nodes hold the same rows; every insert the
// front acknowledged is there exactly once with its text; nothing is there that no
// listener sent; and the only statements that failed ran on connections to the killed
// node. A connection made after the revival lands on the revived node and its insert
// reaches the others.
//
// Threads: one per listener; each owns its connection and its records, which the test
// thread reads after joining it. Progress counters are atomics.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/my_errors.h"
#include "online/service_database.h"
#include "online/service_schema.h"
#include "online/service_statements.h"
#include "tests/service/service_cluster.h"

namespace kalvira {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kNodes = 3;
constexpr int kListeners = 6;
constexpr int kVictim = 1;
// Pacing of each listener, so that six of them leave the nodes and the front room on two
// cores; not a wait for anything.
constexpr milliseconds kPace{15};

struct Statement {
  enum Kind { kConnect, kInsert, kFetch };
  Kind kind;
  std::string node;  // of the connection it ran on; empty when it did not get one
  bool ok;
  int code;          // EMyError's code when it failed
  std::string text;  // the inserted message
  double ms;
};

const char* KindName(Statement::Kind kind) {
  switch (kind) {
    case Statement::kConnect:
      return "connect";
    case Statement::kInsert:
      return "insert";
    case Statement::kFetch:
      return "fetch";
  }
  return "?";
}

// One simulated listener: fetches the chat and, every fourth statement, inserts a message
// of its own, recording each statement with the node of its connection.
class Listener {
 public:
  explicit Listener(int index) : index_(index) {}

  void Run(const std::atomic<bool>& stop) {
    while (!stop.load()) {
      std::this_thread::sleep_for(kPace);
      db_.Configure();
      if (!db_.dbfncn.Connected() && !Identify()) continue;
      // Mostly fetches, as the chat is read far more than written.
      if (++count_ % 4 != 1) {
        Do(Statement::kFetch, std::string(statements::kChatQuery), {});
      } else {
        const std::string text =
            "Сообщение " + std::to_string(index_) + "-" + std::to_string(count_);
        Do(Statement::kInsert, statements::InsertMessage(User(), text), text);
      }
    }
  }

  std::string User() const { return "слушатель" + std::to_string(index_); }
  const std::vector<Statement>& Records() const { return records_; }
  long Successes() const { return successes_.load(); }

 private:
  // Connects through the front and asks the node for its name.
  bool Identify() {
    node_.clear();
    const auto start = Clock::now();
    try {
      TServiceDatabase::Run(db_.dnvjhe, "SELECT @@wsrep_node_name AS node");
      node_ = db_.dnvjhe.FieldNamed("node").TextValue();
      return true;
    } catch (const EMyError& e) {
      Record(Statement::kConnect, false, e.ErrorCode(), {}, start);
      return false;
    }
  }

  void Do(Statement::Kind kind, const std::string& sql, const std::string& text) {
    const auto start = Clock::now();
    try {
      TServiceDatabase::Run(db_.dfqup, sql);
      Record(kind, true, 0, text, start);
    } catch (const EMyError& e) {
      Record(kind, false, e.ErrorCode(), text, start);
    }
  }

  void Record(Statement::Kind kind, bool ok, int code, const std::string& text,
              Clock::time_point start) {
    records_.push_back({kind, node_, ok, code, text,
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count()});
    if (ok) ++successes_;
  }

  const int index_;
  TServiceDatabase db_;
  std::string node_;
  long count_ = 0;
  std::vector<Statement> records_;
  std::atomic<long> successes_{0};
};

// user and message of every row of ut_messages on node `n`, read after the node has
// applied everything the cluster committed before the read.
std::multiset<std::pair<std::string, std::string>> RowsOnNode(const testing::ServiceCluster& c,
                                                              int n, std::string* ids) {
  TMyConnection connection;
  const ServiceUrl url = c.NodeUrl(n);
  connection.SetServer(url.host);
  connection.SetPort(url.port);
  connection.SetUsername(url.user);
  connection.SetPassword(url.password);
  connection.SetDatabase(url.schema);
  connection.Options().SetCharset("cp1251");
  TMyQuery query;
  query.SetConnection(&connection);
  TServiceDatabase::Run(query, "SET SESSION wsrep_sync_wait = 1");
  TServiceDatabase::Run(query, "SELECT id, user, message FROM ut_messages ORDER BY id");
  std::multiset<std::pair<std::string, std::string>> rows;
  for (; !query.AtEnd(); query.MoveNext()) {
    rows.emplace(query.FieldNamed("user").TextValue(), query.FieldNamed("message").TextValue());
    *ids += query.FieldNamed("id").TextValue() + " ";
  }
  return rows;
}

class ClusterFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_CLUSTER_CAN_RUN();
    if (const char* old = std::getenv("KALVIRA_SERVICE")) old_service_ = old;
  }
  void TearDown() override {
    if (old_service_) {
      setenv("KALVIRA_SERVICE", old_service_->c_str(), 1);
    } else {
      unsetenv("KALVIRA_SERVICE");
    }
  }

 private:
  std::optional<std::string> old_service_;
};

TEST_F(ClusterFaultTest, NothingAcknowledgedIsLostWhenANodeDiesAndComesBack) {
  testing::ServiceCluster cluster(kNodes);
  ASSERT_TRUE(cluster.Started());
  // Every listener connects as the program does: through the service settings. Set
  // before any thread starts and never changed while they run.
  setenv("KALVIRA_SERVICE", cluster.Url().c_str(), 1);
  {
    // The service's tables through the front, as kalvira-admin creates them.
    TServiceDatabase admin;
    admin.Configure();
    for (const std::string& sql : ServiceSchemaStatements()) {
      TServiceDatabase::Run(admin.dfqup, sql);
    }
  }

  std::vector<std::unique_ptr<Listener>> listeners;
  for (int i = 0; i < kListeners; ++i) listeners.push_back(std::make_unique<Listener>(i + 1));
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (auto& listener : listeners) {
    threads.emplace_back([&stop, l = listener.get()] { l->Run(stop); });
  }
  const auto all_made_progress = [&](long at_least) {
    return testing::WaitUntil(
        [&] {
          for (const auto& l : listeners) {
            if (l->Successes() < at_least) return false;
          }
          return true;
        },
        std::chrono::seconds(120));
  };
  // Stops and joins the listeners; before any assertion can end the test.
  const auto stop_all = [&] {
    stop.store(true);
    for (std::thread& t : threads) {
      if (t.joinable()) t.join();
    }
  };

  // Working before the failure.
  if (!all_made_progress(10)) {
    stop_all();
    FAIL() << "the listeners did not get going:\n" << cluster.Status();
  }
  // The killed node: SIGKILL while statements run on it.
  const auto killed_at = Clock::now();
  if (!cluster.KillNode(kVictim)) {
    stop_all();
    FAIL() << "kill-node failed";
  }
  // The survivors notice (the cluster shrinks to two) and serve meanwhile.
  const auto cluster_size = [&](int n) {
    return testing::RunCommand(
               "mariadb --no-defaults -N -B -S " +
               testing::ShellQuote(cluster.Dir() + "/node" + std::to_string(n) + "/mariadbd.sock") +
               " -u root -e \"SELECT VARIABLE_VALUE FROM "
               "information_schema.GLOBAL_STATUS WHERE "
               "VARIABLE_NAME = 'WSREP_CLUSTER_SIZE'\"")
        .value_or("");
  };
  const bool shrank =
      testing::WaitUntil([&] { return cluster_size(2) == "2\n"; }, std::chrono::seconds(60));
  const auto noticed_at = Clock::now();
  long before_revival = 0;
  for (const auto& l : listeners) before_revival += l->Successes();
  const bool served_without_it = all_made_progress(before_revival / kListeners + 5);
  // Revived while the listeners go on; returns once it is synced and the front uses it.
  const bool revived = cluster.ReviveNode(kVictim);
  long after_revival = 0;
  for (const auto& l : listeners) after_revival = std::max(after_revival, l->Successes());
  const bool went_on = all_made_progress(after_revival + 5);
  stop_all();
  ASSERT_TRUE(shrank) << "the survivors did not notice the killed node:\n" << cluster.Status();
  ASSERT_TRUE(served_without_it) << "the survivors did not serve:\n" << cluster.Status();
  ASSERT_TRUE(revived) << cluster.Status();
  ASSERT_TRUE(went_on) << cluster.Status();

  // A connection made now is the revived node's (it holds the fewest), and what it
  // inserts reaches the others.
  TServiceDatabase late;
  late.Configure();
  TServiceDatabase::Run(late.dnvjhe, "SELECT @@wsrep_node_name AS node");
  EXPECT_EQ(late.dnvjhe.FieldNamed("node").TextValue(), "node" + std::to_string(kVictim));
  const std::string late_text = "После возвращения узла";
  TServiceDatabase::Run(late.dfqup, statements::InsertMessage("поздний", late_text));

  // What the front acknowledged, what failed, and where.
  std::multiset<std::pair<std::string, std::string>> acknowledged{{"поздний", late_text}};
  std::set<std::pair<std::string, std::string>> unacknowledged;
  std::map<std::string, int> failures;  // "kind on node (code)" -> count
  int fetches = 0;
  double longest_insert_ms = 0;
  for (const auto& l : listeners) {
    for (const Statement& s : l->Records()) {
      if (s.kind == Statement::kFetch) ++fetches;
      if (s.kind == Statement::kInsert) {
        if (s.ok) {
          acknowledged.emplace(l->User(), s.text);
          longest_insert_ms = std::max(longest_insert_ms, s.ms);
        } else {
          unacknowledged.emplace(l->User(), s.text);
        }
      }
      if (!s.ok) {
        ++failures[std::string(KindName(s.kind)) + " on " + (s.node.empty() ? "?" : s.node) + " (" +
                   std::to_string(s.code) + ")"];
      }
    }
  }
  const std::string victim = "node" + std::to_string(kVictim);
  std::string failure_text;
  for (const auto& [what, count] : failures) {
    failure_text += "  " + std::to_string(count) + " " + what + "\n";
  }
  // Only statements on the killed node's connections failed; a reconnect never did (the
  // front sends new connections to live nodes), and some did fail (the kill hit traffic).
  int elsewhere = 0;
  for (const auto& l : listeners) {
    for (const Statement& s : l->Records()) elsewhere += !s.ok && s.node != victim;
  }
  EXPECT_EQ(elsewhere, 0) << "statements failed elsewhere than on " << victim << ":\n"
                          << failure_text;
  EXPECT_FALSE(failures.empty()) << "no statement met the killed node";

  // Every node holds the same rows: each acknowledged message once, nothing no one sent.
  std::string ids[kNodes + 1];
  const auto first = RowsOnNode(cluster, 1, &ids[1]);
  for (int n = 2; n <= kNodes; ++n) {
    const auto rows = RowsOnNode(cluster, n, &ids[n]);
    EXPECT_EQ(rows.size(), first.size()) << "node" << n;
    EXPECT_TRUE(rows == first) << "node" << n << " differs from node1";
    EXPECT_EQ(ids[n], ids[1]) << "node" << n << " has other ids";
  }
  std::set<std::pair<std::string, std::string>> distinct(first.begin(), first.end());
  EXPECT_EQ(distinct.size(), first.size()) << "a message is stored twice";
  for (const auto& row : acknowledged) {
    EXPECT_EQ(first.count(row), 1u)
        << "acknowledged but not stored once: " << row.first << ": " << row.second;
  }
  for (const auto& row : first) {
    EXPECT_TRUE(acknowledged.count(row) == 1 || unacknowledged.count(row) == 1)
        << "stored but never sent: " << row.first << ": " << row.second;
  }

  const double outage_s = std::chrono::duration<double>(noticed_at - killed_at).count();
  std::printf(
      "cluster fault: %zu inserts acknowledged, %zu not; %d fetches; stored on each of %d "
      "nodes: %zu rows; the survivors noticed the kill after %.1f s; longest acknowledged "
      "insert %.0f ms\nfailures:\n%s",
      acknowledged.size(), unacknowledged.size(), fetches, kNodes, first.size(), outage_s,
      longest_insert_ms, failure_text.c_str());
}

}  // namespace
}  // namespace kalvira
