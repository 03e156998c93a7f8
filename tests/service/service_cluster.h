// A service cluster for one test: scripts/service-cluster.sh started in a temporary
// folder (MariaDB nodes joined by Galera behind an HAProxy front, all on 127.0.0.1, the
// service's tables and its listener account made through the front by the build's
// kalvira-admin) and stopped again when the object goes, whatever the test did.
//
// Threads: the test thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/service_url.h"
#include "dbclient/my_connection.h"
#include "tests/support/db_connection.h"
#include "tests/support/test_support.h"

namespace kalvira::testing {

class ServiceCluster {
 public:
  // Empty when the cluster can run here; otherwise why not (galera-4 or haproxy missing).
  static std::string Unavailable();

  // Starts `nodes` nodes and the front; fails the test (Started() false) when the script
  // does.
  explicit ServiceCluster(int nodes = 3);
  ~ServiceCluster();
  ServiceCluster(const ServiceCluster&) = delete;
  ServiceCluster& operator=(const ServiceCluster&) = delete;

  bool Started() const { return started_; }
  // The front's URL as start printed it: the listener account, which the program
  // connects with.
  const std::string& Url() const { return url_; }
  // The administrative account through the front, for set-up and checks.
  ServiceUrl AdminUrl() const;
  // Straight to node `n` (1-based), on the administrative account or the listener's.
  ServiceUrl NodeUrl(int n) const;
  ServiceUrl ListenerNodeUrl(int n) const;

  // The script's kill-node and revive-node; false (and a test failure) when it failed.
  bool KillNode(int n);
  bool ReviveNode(int n);
  // The script's status lines, for failure messages.
  std::string Status() const;
  // The front's view of node `n`: "UP", "DOWN" or a state between them.
  std::string FrontView(int n) const;
  // The folder the cluster lives in (logs for failure messages).
  const std::string& Dir() const { return dir_; }

 private:
  std::string Script(const std::string& command) const;

  TempDir temp_;
  std::string dir_;
  std::string url_;
  bool started_ = false;
};

// A test suite over one cluster of kNodes nodes, started once for the whole suite and
// stopped after it. A suite with set-up of its own declares its own SetUpTestSuite and
// calls StartCluster first; every test skips or fails (SetUp) where the cluster cannot
// run or did not start.
class ClusterTest : public ::testing::Test {
 public:
  static constexpr int kNodes = 3;

  // Starts the suite's cluster; false when it cannot run here or did not start.
  static bool StartCluster();
  static void SetUpTestSuite() { StartCluster(); }
  static void TearDownTestSuite();

 protected:
  void SetUp() override;

  static ServiceCluster* cluster_;
};

}  // namespace kalvira::testing

// Skips the test, with the reason, where the cluster cannot run; under scripts/test.sh
// (KALVIRA_REQUIRE_DB=1), which installs galera-4 and haproxy, that is a failure instead.
#define SKIP_UNLESS_CLUSTER_CAN_RUN()                                          \
  do {                                                                         \
    const std::string why = ::kalvira::testing::ServiceCluster::Unavailable(); \
    if (!why.empty()) {                                                        \
      if (std::getenv("KALVIRA_REQUIRE_DB") != nullptr) FAIL() << why;         \
      GTEST_SKIP() << why;                                                     \
    }                                                                          \
  } while (false)
