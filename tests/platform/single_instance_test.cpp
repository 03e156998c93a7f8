// One radio per program folder, without the program: the lock taken and refused, what a
// child process and a crash leave behind, and the second start's request to show the
// window against a holder answering on a thread of the test.
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/support/test_support.h"

extern char** environ;

namespace kalvira {
namespace {

namespace fs = std::filesystem;
using State = TInstanceLock::State;

TEST(InstanceLockTest, OneHolderPerFolder) {
  testing::TempDir dir;
  const std::string folder = dir.path().string();
  {
    TInstanceLock first(folder);
    ASSERT_EQ(first.GetState(), State::kHeld) << first.Error();
    EXPECT_EQ(first.Dir(), folder + "/");
    TInstanceLock second(folder + "/");
    EXPECT_EQ(second.GetState(), State::kHeldElsewhere);
    EXPECT_EQ(second.Error(), "");
    // Another folder has a radio of its own.
    testing::TempDir other;
    EXPECT_EQ(TInstanceLock(other.path().string()).GetState(), State::kHeld);
  }
  // Released with its holder; the lock file stays and is taken again.
  EXPECT_TRUE(fs::exists(folder + "/kalvira.lock"));
  EXPECT_EQ(TInstanceLock(folder).GetState(), State::kHeld);

  TInstanceLock missing(folder + "/no/such/folder");
  EXPECT_EQ(missing.GetState(), State::kUnavailable);
  EXPECT_NE(missing.Error().find("no/such/folder/kalvira.lock"), std::string::npos)
      << missing.Error();
}

// A program the radio starts (a browser, a file manager) may outlive it; it must not keep
// the folder locked. Nor does a radio that was killed.
TEST(InstanceLockTest, NeitherChildrenNorADeadHolderKeepTheLock) {
  testing::TempDir dir;
  const std::string folder = dir.path().string();
  pid_t child = -1;
  {
    TInstanceLock lock(folder);
    ASSERT_EQ(lock.GetState(), State::kHeld);
    char sleep_name[] = "sleep";
    char seconds[] = "60";
    char* argv[] = {sleep_name, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  }
  EXPECT_EQ(TInstanceLock(folder).GetState(), State::kHeld) << "the child kept the lock";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    TInstanceLock lock(folder);
    ::pause();
    ::_exit(0);
  }
  ASSERT_TRUE(testing::WaitUntil(
      [&] { return TInstanceLock(folder).GetState() == State::kHeldElsewhere; }));
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(TInstanceLock(folder).GetState(), State::kHeld);
}

// The holder's socket answered from a thread of the test, as the program's window thread
// does: each connection is one request. The folder is deeper than a socket address holds,
// and a socket file left by a crashed radio is in the way.
TEST(ShowRequestTest, TheHolderAnswersEveryRequest) {
  testing::TempDir dir;
  const std::string folder = dir.path().string() + "/" + std::string(120, 'd');
  fs::create_directories(folder);
  testing::WriteFileBytes(folder + "/kalvira.sock", "left by a crash");
  TInstanceLock lock(folder);
  ASSERT_EQ(lock.GetState(), State::kHeld);
  std::string error;
  const int listening = ListenForShowRequests(lock, &error);
  ASSERT_GE(listening, 0) << error;
  std::atomic<int> requests{0};
  std::atomic<bool> stop{false};
  std::thread holder([&] {
    while (!stop) {
      const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        std::this_thread::yield();
        continue;
      }
      ++requests;
      (void)::send(client, kShowAnswer.data(), kShowAnswer.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  });
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(AskHolderToShow(folder, std::chrono::seconds(30), &error)) << error;
  }
  EXPECT_EQ(requests, 2);
  struct stat info {};
  ASSERT_EQ(::stat((folder + "/kalvira.sock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // no one else may ask
  stop = true;
  holder.join();
  ::close(listening);

  // Only the holder may listen.
  TInstanceLock second(folder);
  EXPECT_EQ(ListenForShowRequests(second, &error), -1);
}

// A holder that never listens (stuck, or killed with its socket file left): the request
// gives up at its deadline and says why.
TEST(ShowRequestTest, NoAnswerEndsAtTheDeadline) {
  testing::TempDir dir;
  const std::string folder = dir.path().string();
  std::string error;
  EXPECT_FALSE(AskHolderToShow(folder, std::chrono::milliseconds(200), &error));
  EXPECT_NE(error.find("cannot reach the running program"), std::string::npos) << error;

  // Listening, but never answering.
  TInstanceLock lock(folder);
  const int listening = ListenForShowRequests(lock, &error);
  ASSERT_GE(listening, 0) << error;
  EXPECT_FALSE(AskHolderToShow(folder, std::chrono::milliseconds(200), &error));
  EXPECT_EQ(error, "the running program did not answer");
  ::close(listening);
}

}  // namespace
}  // namespace kalvira
