/*
 * Runs the cluster script for the tests. ServiceCluster starts the cluster in a temporary folder
 * when it is constructed, keeps the URL the script printed, reads the admin and per-node URL files
 * left in that folder, and stops the cluster when it is destroyed. Unavailable checks for the
 * Galera provider and helper programs before anything starts. ClusterTest shares one
 * ServiceCluster through the static cluster_ pointer: StartCluster creates it, TearDownTestSuite
 * deletes it, and SetUp checks it before each test.
 */
#include "tests/service/service_cluster.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace kalvira::testing {

namespace {

constexpr const char* kGaleraProvider = "/usr/lib/galera/libgalera_smm.so";

// Searches PATH followed by /usr/sbin and /sbin for an executable with this name; with PATH unset
// only those two folders are tried. For PATH "/bin" the candidates are /bin/x, /usr/sbin/x and
// /sbin/x, in that order.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin";
  std::size_t start = 0;
  // The bound is <= so that an empty last field still gets one pass, and end + 1 then ends the
  // loop; the end > start test skips empty fields, which would otherwise try the program at the
  // root folder.
  while (start <= dirs.size()) {
    // find returns npos on the last field, and min clamps that to the string's end.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Strips trailing newlines and spaces only, so "url \n\n" becomes "url"; leading whitespace stays.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

// The provider library is checked first, then each helper in turn, and only the first missing one
// is reported.
std::string ServiceCluster::Unavailable() {
  if (!std::filesystem::exists(kGaleraProvider)) {
    return std::string("galera-4 is not installed (no ") + kGaleraProvider +
           "): the cluster cannot run here; scripts/install-deps.sh installs it";
  }
  for (const char* program : {"haproxy", "socat", "mariabackup"}) {
    if (!OnPath(program)) {
      return std::string(program) +
             " is not installed: the cluster cannot run here; scripts/install-deps.sh installs it";
    }
  }
  return {};
}

// dir_ is built from temp_, which is declared before it in the class, so the temporary folder
// exists by then.
ServiceCluster::ServiceCluster(int nodes) : dir_(temp_.File("cluster")) {
  const char* build = std::getenv("KALVIRA_BUILD_DIR");
  const std::string admin =
      std::string(build != nullptr ? build : ".") + "/tools/kalvira-admin/kalvira-admin";
  // Merging stderr into the output lets the script's messages appear in the failure text; without
  // KALVIRA_BUILD_DIR the admin tool is looked for under the current folder.
  const auto url = RunCommand(
      Script("start " + ShellQuote(dir_) + " " + std::to_string(nodes) + " " + ShellQuote(admin)) +
      " 2>&1");
  // Without output, started_ keeps its false default, and SetUp asserts on that.
  if (!url) return;
  url_ = Trimmed(*url);
  // The script may say more on its error output; the URL is its last line.
  if (const auto at = url_.rfind('\n'); at != std::string::npos) url_ = url_.substr(at + 1);
  // The cluster counts as started only when that last line parses as a service URL.
  started_ = ParseServiceUrl(url_).has_value();
  EXPECT_TRUE(started_) << "not a service URL: " << url_;
}

// Stop runs whether or not start succeeded.
ServiceCluster::~ServiceCluster() {
  RunCommand(Script("stop " + ShellQuote(dir_)));
}

ServiceUrl ServiceCluster::AdminUrl() const {
  return ParseServiceUrl(Trimmed(ReadFileBytes(dir_ + "/admin.url"))).value_or(ServiceUrl{});
}

ServiceUrl ServiceCluster::NodeUrl(int n) const {
  const std::string text = Trimmed(ReadFileBytes(dir_ + "/node" + std::to_string(n) + ".url"));
  return ParseServiceUrl(text).value_or(ServiceUrl{});
}

// Keeps the user, password, host and schema of the front's listener URL and takes only the port
// from node n's file.
ServiceUrl ServiceCluster::ListenerNodeUrl(int n) const {
  ServiceUrl url = ParseServiceUrl(url_).value_or(ServiceUrl{});
  url.port = NodeUrl(n).port;
  return url;
}

bool ServiceCluster::KillNode(int n) {
  return RunCommand(Script("kill-node " + ShellQuote(dir_) + " " + std::to_string(n)) + " 2>&1")
      .has_value();
}

bool ServiceCluster::ReviveNode(int n) {
  return RunCommand(Script("revive-node " + ShellQuote(dir_) + " " + std::to_string(n)) + " 2>&1")
      .has_value();
}

std::string ServiceCluster::Status() const {
  return RunCommand(Script("status " + ShellQuote(dir_)) + " 2>&1").value_or("");
}

// Returns the text after "front: " on the first status line that starts with "node<n> "; the
// trailing space keeps node1 from matching node10. Empty when no line matches.
std::string ServiceCluster::FrontView(int n) const {
  std::istringstream lines(Status());
  const std::string node = "node" + std::to_string(n) + " ";
  const std::string front = "front: ";
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find(front);
    if (line.starts_with(node) && at != std::string::npos) return line.substr(at + front.size());
  }
  return {};
}

std::string ServiceCluster::Script(const std::string& command) const {
  const char* source = std::getenv("KALVIRA_SOURCE_DIR");
  return ShellQuote(std::string(source != nullptr ? source : ".") + "/scripts/service-cluster.sh") +
         " " + command;
}

ServiceCluster* ClusterTest::cluster_ = nullptr;

// When Unavailable gives a reason, no cluster is created and cluster_ stays null, so SetUp skips
// or fails.
bool ClusterTest::StartCluster() {
  if (!ServiceCluster::Unavailable().empty()) return false;
  cluster_ = new ServiceCluster(kNodes);
  return cluster_->Started();
}

// Setting the pointer back to null lets a later StartCluster begin from scratch.
void ClusterTest::TearDownTestSuite() {
  delete cluster_;
  cluster_ = nullptr;
}

// The skip check runs first, so a host that cannot run the cluster skips the test instead of
// failing the assert below.
void ClusterTest::SetUp() {
  SKIP_UNLESS_CLUSTER_CAN_RUN();
  ASSERT_TRUE(cluster_ != nullptr && cluster_->Started());
}

}  // namespace kalvira::testing
