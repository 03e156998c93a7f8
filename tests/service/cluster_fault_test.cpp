// The service as a cluster under faults, through the program's own client: one cluster
// of three nodes behind the front (scripts/service-cluster.sh) for the suite, whose
// listeners connect with the listener account the program uses; set-up and the checks
// read the nodes with the administrative account.
//
// A node dies: six listeners, each with a connection of its own made the program's way
// (the service settings, the program's statements through TServiceDatabase), fetch the
// chat and insert messages through the front while node 1 is killed with SIGKILL and later
// revived. Each connection asks its node for its name when it (re)connects, so every
// statement is known to have run on one node. Afterwards, read on each node directly: the
// nodes hold the same rows; every insert the front acknowledged is there exactly once with
// its text; nothing is there that no listener sent; and the only statements that failed
// ran on connections to the killed node. A connection made after the revival lands on the
// revived node and its insert reaches the others.
//
// A node falls out of sync: an operator desynchronises node 2; the front takes it out,
// cuts its session (whose next statement fails once and the one after reconnects to
// another node), leaves the other sessions alone and sends no new connection there until
// the node is synced again.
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
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/my_errors.h"
#include "online/service_database.h"
#include "online/service_statements.h"
#include "tests/service/service_cluster.h"

namespace kalvira {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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
  std::string user;  // the inserted message's nick and text
  std::string text;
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

// The node a connection through the front is on, connecting first when it is closed.
std::string NodeOf(TServiceDatabase& db) {
  db.Configure();
  TServiceDatabase::Run(db.dnvjhe, "SELECT @@wsrep_node_name AS node");
  return db.dnvjhe.FieldNamed("node").TextValue();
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
        Do(Statement::kFetch, std::string(statements::kChatQuery), {}, {});
      } else {
        // A nick of its own for each message: the chat's wait allows one nick one message
        // a minute.
        const std::string number = std::to_string(index_) + "-" + std::to_string(count_);
        const std::string user = "слушатель" + number;
        const std::string text = "Сообщение " + number;
        Do(Statement::kInsert, statements::InsertMessage(user, text), user, text);
      }
    }
  }

  const std::vector<Statement>& Records() const { return records_; }
  long Successes() const { return successes_.load(); }

 private:
  // Connects through the front and asks the node for its name.
  bool Identify() {
    node_.clear();
    const auto start = Clock::now();
    try {
      node_ = NodeOf(db_);
      return true;
    } catch (const EMyError& e) {
      Record(Statement::kConnect, false, e.ErrorCode(), {}, {}, start);
      return false;
    }
  }

  void Do(Statement::Kind kind, const std::string& sql, const std::string& user,
          const std::string& text) {
    const auto start = Clock::now();
    try {
      TServiceDatabase::Run(db_.dfqup, sql);
      Record(kind, true, 0, user, text, start);
    } catch (const EMyError& e) {
      Record(kind, false, e.ErrorCode(), user, text, start);
    }
  }

  void Record(Statement::Kind kind, bool ok, int code, const std::string& user,
              const std::string& text, Clock::time_point start) {
    records_.push_back({kind, node_, ok, code, user, text,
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
// applied everything the cluster committed before the read; `ids` gets the ids in order.
std::multiset<std::pair<std::string, std::string>> RowsOnNode(const testing::ServiceCluster& c,
                                                              int n, std::string* ids) {
  TMyConnection connection;
  testing::ConnectTo(c.NodeUrl(n), connection);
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

class ClusterFaultTest : public testing::ClusterTest {
 protected:
  // One cluster for the suite; its start made the service's tables and the listener
  // account through the front with kalvira-admin.
  // Every connection through the front is made as the program makes it, through the
  // service settings: KALVIRA_SERVICE names the front and the listener account for the
  // whole suite, set before any thread starts and never changed while one runs.
  static void SetUpTestSuite() {
    if (StartCluster()) setenv("KALVIRA_SERVICE", cluster_->Url().c_str(), 1);
  }
};

TEST_F(ClusterFaultTest, NothingAcknowledgedIsLostWhenANodeDiesAndComesBack) {
  testing::ServiceCluster& cluster = *cluster_;
  {
    TMyConnection admin;
    testing::ConnectTo(cluster.AdminUrl(), admin);
    TMyQuery query;
    query.SetConnection(&admin);
    TServiceDatabase::Run(query, "DELETE FROM ut_messages");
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
  EXPECT_EQ(NodeOf(late), "node" + std::to_string(kVictim));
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
          acknowledged.emplace(s.user, s.text);
          longest_insert_ms = std::max(longest_insert_ms, s.ms);
        } else {
          unacknowledged.emplace(s.user, s.text);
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

// The front's health check sees a node that is up but out of sync: taken out, its session
// cut, the others untouched, and back once it is synced.
TEST_F(ClusterFaultTest, TheFrontTakesADesynchronisedNodeOutAndBack) {
  testing::ServiceCluster& cluster = *cluster_;
  constexpr int kDesynced = 2;
  const std::string desynced = "node" + std::to_string(kDesynced);
  // One connection on each node: the front gives each new one to the node with the
  // fewest.
  std::vector<std::unique_ptr<TServiceDatabase>> sessions;
  std::map<std::string, TServiceDatabase*> on;
  for (int i = 0; i < kNodes; ++i) {
    sessions.push_back(std::make_unique<TServiceDatabase>());
    on[NodeOf(*sessions.back())] = sessions.back().get();
  }
  ASSERT_EQ(on.size(), static_cast<std::size_t>(kNodes)) << cluster.Status();
  std::map<std::string, std::uint32_t> threads;
  for (const auto& [node, db] : on) threads[node] = db->dbfncn.ThreadId();

  TMyConnection operator_connection;
  testing::ConnectTo(cluster.NodeUrl(kDesynced), operator_connection);
  TMyQuery operator_query;
  operator_query.SetConnection(&operator_connection);
  const auto front_sees = [&](const std::string& state) {
    return testing::WaitUntil([&] { return cluster.FrontView(kDesynced) == state; },
                              std::chrono::seconds(30));
  };
  TServiceDatabase::Run(operator_query, "SET GLOBAL wsrep_desync = ON");
  const bool out = front_sees("DOWN");
  TServiceDatabase::Run(operator_query, "SET GLOBAL wsrep_desync = OFF");
  ASSERT_TRUE(out) << cluster.Status();

  // Its session fails once with a lost connection; the next statement reconnects to
  // another node.
  TServiceDatabase& cut = *on[desynced];
  try {
    TServiceDatabase::Run(cut.dfqup, std::string(statements::kChatQuery));
    ADD_FAILURE() << "the session on the desynchronised node was not cut";
  } catch (const EMyError& e) {
    EXPECT_EQ(e.ErrorCode(), 2013) << e.what();
  }
  EXPECT_NE(NodeOf(cut), desynced);
  // The other sessions go on, on their own connections.
  for (const auto& [node, db] : on) {
    if (node == desynced) continue;
    EXPECT_EQ(NodeOf(*db), node);
    EXPECT_EQ(db->dbfncn.ThreadId(), threads[node]);
  }
  // Synced again, it is back in the front and takes the next connection (it has the
  // fewest).
  ASSERT_TRUE(front_sees("UP")) << cluster.Status();
  TServiceDatabase fresh;
  EXPECT_EQ(NodeOf(fresh), desynced);
}

}  // namespace
}  // namespace kalvira
