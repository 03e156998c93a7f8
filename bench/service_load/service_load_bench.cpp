// The service at scale: N simulated listeners against one MySQL-protocol service (one
// server, or the front of a cluster), each with a connection of its own (a TMyConnection,
// as every running copy of the program keeps one) fetching the chat feed's query, on a
// time scale compressed 100 times: a fetch every 250 ms instead of every 25 s, and one new
// chat message every 600 ms (one per simulated minute) from a writer of its own. One
// simulated listener therefore stands for 100 real ones.
//
//   service_load_bench URL [SECONDS_PER_LEVEL] [MAX_LISTENERS]
//                      [--watch NAME=PID[,PID...]]... [--node URL]...
//
// Measures one listener first (the reference of the same run), then doubles N until the
// p99 fetch latency reaches 100 ms (or connections fail), then narrows the step between
// the last level that held and the first that did not. Prints a line per level with the
// fetch and insert latencies and where the machine's time went: the CPU time of each
// watched group of processes (--watch; the listeners themselves are this process), and,
// for each cluster node named with --node (the administrative account straight to the
// node), the Galera counters of the level (flow control, certification failures). Last
// comes one "summary" line of key=value pairs for run.sh.
//
// Threads: one per listener and the writer; each owns its connection and query. The
// results go to per-listener vectors, read after every thread has been joined.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/service_url.h"
#include "dbclient/my_connection.h"
#include "dbclient/my_query.h"
#include "online/service_config.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kChatQuery =
    "SELECT id, user, message from ut_messages order by id desc limit 16 ";
constexpr milliseconds kFetchInterval{25000 / 100};
constexpr milliseconds kMessageInterval{60000 / 100};
constexpr double kTargetP99Ms = 100.0;

// Messages sent so far in the run, by the writers of all levels.
std::atomic<long> messages{0};

// A group of processes whose CPU time is measured per level.
struct Watched {
  std::string name;
  std::vector<int> pids;  // 0 stands for this process (the listeners)
};

// The Galera counters of the nodes that tell replication's share: the time the cluster
// was paused by flow control (a node that cannot apply fast enough stops every writer),
// and write sets that failed certification (conflicting writes on two nodes).
struct GaleraCounters {
  double flow_control_paused_ns = 0;
  double cert_failures = 0;
  double bf_aborts = 0;
};

struct Level {
  int listeners = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  double fetches_per_second = 0;
  double insert_p50_ms = 0;
  double insert_max_ms = 0;
  long inserts = 0;
  long failures = 0;
  std::vector<std::pair<std::string, double>> cpu_percent;  // of one core
  std::optional<GaleraCounters> galera;                     // of the level
  double seconds = 0;
  bool Held() const { return failures == 0 && p99_ms < kTargetP99Ms; }
};

double Percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// User plus system CPU time of a process in seconds (0 when it is gone).
double CpuSeconds(int pid) {
  std::ifstream in(pid == 0 ? std::string("/proc/self/stat")
                            : "/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  // The command name may hold blanks; the fields after it start past its ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atof(field.c_str());
    if (i == 15) stime = std::atof(field.c_str());
  }
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::vector<double> CpuOf(const std::vector<Watched>& watched) {
  std::vector<double> seconds;
  for (const Watched& w : watched) {
    double sum = 0;
    for (const int pid : w.pids) sum += CpuSeconds(pid);
    seconds.push_back(sum);
  }
  return seconds;
}

// One administrative connection straight to a cluster node.
class Node {
 public:
  explicit Node(const kalvira::ServiceUrl& url) {
    connection_.SetServer(url.host);
    connection_.SetPort(url.port);
    connection_.SetUsername(url.user);
    connection_.SetPassword(url.password);
    query_.SetConnection(&connection_);
  }

  GaleraCounters Counters() {
    GaleraCounters counters;
    query_.SetActive(false);
    query_.SetSQL(
        "SHOW GLOBAL STATUS WHERE Variable_name IN ('wsrep_flow_control_paused_ns', "
        "'wsrep_local_cert_failures', 'wsrep_local_bf_aborts')");
    query_.Execute();
    for (; !query_.AtEnd(); query_.MoveNext()) {
      const std::string name = query_.FieldNamed("Variable_name").TextValue();
      const double value = std::atof(query_.FieldNamed("Value").TextValue().c_str());
      if (name == "wsrep_flow_control_paused_ns") counters.flow_control_paused_ns = value;
      if (name == "wsrep_local_cert_failures") counters.cert_failures = value;
      if (name == "wsrep_local_bf_aborts") counters.bf_aborts = value;
    }
    return counters;
  }

 private:
  kalvira::TMyConnection connection_;
  kalvira::TMyQuery query_;
};

std::vector<GaleraCounters> CountersOf(std::vector<std::unique_ptr<Node>>& nodes) {
  std::vector<GaleraCounters> counters;
  for (auto& node : nodes) counters.push_back(node->Counters());
  return counters;
}

// The level's share of replication: flow control pauses the whole cluster, so the longest
// pause any node saw; failures and aborts of all nodes.
GaleraCounters Delta(const std::vector<GaleraCounters>& before,
                     const std::vector<GaleraCounters>& after) {
  GaleraCounters delta;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    delta.flow_control_paused_ns =
        std::max(delta.flow_control_paused_ns,
                 after[i].flow_control_paused_ns - before[i].flow_control_paused_ns);
    delta.cert_failures += after[i].cert_failures - before[i].cert_failures;
    delta.bf_aborts += after[i].bf_aborts - before[i].bf_aborts;
  }
  return delta;
}

Level Run(int listeners, std::chrono::seconds length, const std::vector<Watched>& watched,
          std::vector<std::unique_ptr<Node>>& nodes) {
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(listeners));
  std::vector<double> insert_latencies;
  std::atomic<long> failures{0};
  std::atomic<bool> told{false};
  // Counts a failure; the first one of a level is printed.
  const auto Fail = [&](const char* what) {
    ++failures;
    if (!told.exchange(true)) std::fprintf(stderr, "%d listeners: %s\n", listeners, what);
  };
  std::atomic<int> connected{0};
  std::atomic<bool> go{false};
  Clock::time_point start;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(listeners) + 1);
  for (int i = 0; i < listeners; ++i) {
    threads.emplace_back([&, i] {
      kalvira::TMyConnection connection;
      kalvira::ConfigureServiceConnection(connection);
      kalvira::TMyQuery query;
      query.SetConnection(&connection);
      // A thousand copies connecting in the same instant overrun the server's accept
      // queue; real listeners start at different times, and a copy whose connect fails
      // tries again at its next fetch. So a connect is tried a few times here, and only a
      // listener that never gets in counts as a failure.
      for (int attempt = 1; attempt <= 5 && !connection.Connected(); ++attempt) {
        try {
          connection.SetConnected(true);
        } catch (const std::exception& e) {
          if (attempt == 5) Fail(e.what());
          std::this_thread::sleep_for(milliseconds(100 * attempt));
        }
      }
      ++connected;
      while (!go.load()) std::this_thread::sleep_for(milliseconds(5));
      if (!connection.Connected()) return;
      // Listeners started at different moments: spread over one interval.
      std::mt19937 random(static_cast<unsigned>(i));
      auto next = start + milliseconds(std::uniform_int_distribution<int>(
                              0, static_cast<int>(kFetchInterval.count()) - 1)(random));
      std::vector<double>& mine = latencies[static_cast<std::size_t>(i)];
      while (next < start + length) {
        std::this_thread::sleep_until(next);
        const auto before = Clock::now();
        try {
          query.SetActive(false);
          query.SetSQL(kChatQuery);
          query.Execute();
          mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        } catch (const std::exception& e) {
          Fail(e.what());
        }
        next += kFetchInterval;
      }
    });
  }
  threads.emplace_back([&] {
    kalvira::TMyConnection connection;
    kalvira::ConfigureServiceConnection(connection);
    kalvira::TMyQuery query;
    query.SetConnection(&connection);
    ++connected;
    while (!go.load()) std::this_thread::sleep_for(milliseconds(5));
    for (auto next = start; next < start + length; next += kMessageInterval) {
      std::this_thread::sleep_until(next);
      const auto before = Clock::now();
      try {
        query.SetActive(false);
        // Each message under a nick of its own, as the chat's wait allows one nick one
        // message a minute (the run's own nicks, none of the rows it starts with).
        const std::string number = std::to_string(++messages);
        query.SetSQL("INSERT INTO ut_messages (user, message) VALUES ('writer" + number +
                     "', 'message " + number + " of the load run')");
        query.Execute();
        insert_latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      } catch (const std::exception& e) {
        Fail(e.what());
      }
    }
  });
  while (connected.load() < listeners + 1) std::this_thread::sleep_for(milliseconds(5));
  const std::vector<GaleraCounters> galera_before = CountersOf(nodes);
  const std::vector<double> cpu_before = CpuOf(watched);
  const auto measured_from = Clock::now();
  start = measured_from + milliseconds(50);
  go.store(true);
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - measured_from).count();
  const std::vector<double> cpu_after = CpuOf(watched);
  const std::vector<GaleraCounters> galera_after = CountersOf(nodes);

  std::vector<double> all;
  for (const auto& mine : latencies) all.insert(all.end(), mine.begin(), mine.end());
  Level level;
  level.listeners = listeners;
  level.failures = failures.load();
  level.fetches_per_second =
      static_cast<double>(all.size()) / std::chrono::duration<double>(length).count();
  level.p50_ms = Percentile(all, 0.50);
  level.p99_ms = Percentile(all, 0.99);
  level.inserts = static_cast<long>(insert_latencies.size());
  level.insert_max_ms = insert_latencies.empty()
                            ? 0
                            : *std::max_element(insert_latencies.begin(), insert_latencies.end());
  level.insert_p50_ms = Percentile(insert_latencies, 0.50);
  level.seconds = seconds;
  for (std::size_t i = 0; i < watched.size(); ++i) {
    level.cpu_percent.emplace_back(watched[i].name,
                                   100.0 * (cpu_after[i] - cpu_before[i]) / seconds);
  }
  if (!nodes.empty()) level.galera = Delta(galera_before, galera_after);
  return level;
}

void Print(const Level& level, double reference_p99) {
  std::printf(
      "%6d listeners (%7d real)  %8.1f fetches/s  p50 %7.2f ms  p99 %7.2f ms  "
      "p99/reference %6.1f  inserts p50 %6.2f ms max %7.2f ms  failures %ld  %s\n",
      level.listeners, level.listeners * 100, level.fetches_per_second, level.p50_ms, level.p99_ms,
      reference_p99 > 0 ? level.p99_ms / reference_p99 : 0.0, level.insert_p50_ms,
      level.insert_max_ms, level.failures, level.Held() ? "held" : "did not hold");
  std::string where = "         cpu, % of one core:";
  for (const auto& [name, percent] : level.cpu_percent) {
    char part[96];
    std::snprintf(part, sizeof part, " %s %.0f", name.c_str(), percent);
    where += part;
  }
  if (level.galera) {
    char part[160];
    std::snprintf(part, sizeof part,
                  "; galera: flow control paused %.1f%% of the time, %.0f certification "
                  "failures, %.0f aborts",
                  100.0 * level.galera->flow_control_paused_ns / 1e9 / level.seconds,
                  level.galera->cert_failures, level.galera->bf_aborts);
    where += part;
  }
  std::printf("%s\n", where.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::vector<Watched> watched;
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--watch" || arg == "--node") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--node") {
        const auto url = kalvira::ParseServiceUrl(value);
        if (!url) {
          std::fprintf(stderr, "bad node URL: %s\n", value.c_str());
          return 2;
        }
        nodes.push_back(std::make_unique<Node>(*url));
        continue;
      }
      const auto equals = value.find('=');
      Watched w{value.substr(0, equals), {}};
      std::istringstream pids(equals == std::string::npos ? "" : value.substr(equals + 1));
      for (std::string pid; std::getline(pids, pid, ',');) w.pids.push_back(std::atoi(pid.c_str()));
      watched.push_back(std::move(w));
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty() || positional.size() > 3) {
    std::fprintf(stderr,
                 "usage: %s URL [SECONDS_PER_LEVEL] [MAX_LISTENERS] [--watch NAME=PID[,PID...]]... "
                 "[--node URL]...\n",
                 argv[0]);
    return 2;
  }
  if (!kalvira::ParseServiceUrl(positional[0])) {
    std::fprintf(stderr, "bad URL\n");
    return 2;
  }
  // Every listener connects as the program does: through the service settings.
  ::setenv("KALVIRA_SERVICE", positional[0].c_str(), 1);
  const std::chrono::seconds length(positional.size() > 1 ? std::atoi(positional[1].c_str()) : 8);
  const int max_listeners = positional.size() > 2 ? std::atoi(positional[2].c_str()) : 6400;
  watched.push_back({"listeners", {0}});

  const Level reference = Run(1, length, watched, nodes);
  Print(reference, reference.p99_ms);
  Level held_level = reference;
  int held = reference.Held() ? 1 : 0;
  int failed = 0;
  for (int n = 50; n <= max_listeners; n *= 2) {
    const Level level = Run(n, length, watched, nodes);
    Print(level, reference.p99_ms);
    if (!level.Held()) {
      failed = n;
      break;
    }
    held = n;
    held_level = level;
  }
  // Two halvings of the step between the last level that held and the first that did not.
  for (int i = 0; i < 2 && failed > 0 && failed - held > held / 8; ++i) {
    const int n = (held + failed) / 2;
    const Level level = Run(n, length, watched, nodes);
    Print(level, reference.p99_ms);
    if (level.Held()) {
      held = n;
      held_level = level;
    } else {
      failed = n;
    }
  }
  std::printf(
      "largest N with p99 under %.0f ms: %d simulated listeners, about %d real "
      "listeners (each fetching every 25 s)%s\n",
      kTargetP99Ms, held, held * 100,
      failed == 0 ? " (the largest level tried; more may hold)" : "");
  // For run.sh's table: the reference and the largest level that held.
  std::printf(
      "summary: held=%d first_failed=%d reference_p50=%.2f reference_p99=%.2f "
      "reference_insert_p50=%.2f held_p50=%.2f held_p99=%.2f held_fetches_per_s=%.0f "
      "held_insert_p50=%.2f held_insert_max=%.2f",
      held, failed, reference.p50_ms, reference.p99_ms, reference.insert_p50_ms, held_level.p50_ms,
      held_level.p99_ms, held_level.fetches_per_second, held_level.insert_p50_ms,
      held_level.insert_max_ms);
  for (const auto& [name, percent] : held_level.cpu_percent) {
    std::printf(" held_cpu_%s=%.0f", name.c_str(), percent);
  }
  if (held_level.galera) {
    std::printf(" held_flow_control_paused_percent=%.1f held_cert_failures=%.0f",
                100.0 * held_level.galera->flow_control_paused_ns / 1e9 / held_level.seconds,
                held_level.galera->cert_failures);
  }
  std::printf("\n");
  return 0;
}
