// The whole program: `kalvira` started offscreen in a program folder of the test's own,
// with the jingle and a station list of real MP3 files and the WAV device. The recording
// must hold the jingle and then only tracks the list allows, each exactly as the mpg123
// tool decodes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "radio/list_file.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/test_support.h"

namespace kalvira {
namespace {

namespace fs = std::filesystem;

// The PCM bytes of a WAV file written by the WAV device (its data chunk to the end, even
// while the header is not yet up to date).
std::string WavData(const std::string& bytes) {
  const std::size_t at = bytes.find("data");
  if (at == std::string::npos || at + 8 > bytes.size()) return {};
  return bytes.substr(at + 8);
}

std::size_t FirstNonZero(const std::string& pcm, std::size_t from) {
  const std::size_t at = pcm.find_first_not_of('\0', from);
  return at == std::string::npos ? pcm.size() : at;
}

// Splits the recording into the references it consists of, in order; silence (the
// play-out) between them is skipped. The last piece may be cut short. Returns the names,
// or "?" for a piece that is none of them.
std::vector<std::string> Pieces(const std::string& pcm,
                                const std::map<std::string, std::string>& refs) {
  std::vector<std::string> names;
  std::size_t at = FirstNonZero(pcm, 0);
  while (at < pcm.size()) {
    bool found = false;
    for (const auto& [name, ref] : refs) {
      const std::size_t start = FirstNonZero(ref, 0);
      const std::string body = ref.substr(start);
      const std::size_t n = std::min(body.size(), pcm.size() - at);
      if (n >= 4096 && pcm.compare(at, n, body, 0, n) == 0) {
        names.push_back(name);
        at = FirstNonZero(pcm, at + n);
        found = true;
        break;
      }
    }
    if (!found) {
      names.push_back("?");
      break;
    }
  }
  return names;
}

// The built program and a program folder of the test's own with a templates folder.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("KALVIRA_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    program = std::string(build) + "/app/kalvira";
    if (!fs::exists(program)) GTEST_SKIP() << "kalvira is not built in this tree";
    fs::create_directories(folder + "templates");
  }

  std::string program;
  testing::TempDir dir;
  const std::string folder = dir.path().string() + "/";
};

TEST_F(ProgramTest, PlaysTheJingleThenOnlyListedTracks) {
  std::map<std::string, std::string> refs;
  const auto make = [&](const std::string& name, const std::string& path, double seconds) {
    ASSERT_TRUE(testing::MakeMp3(path, testing::Mp3Recipe(44100, 2, seconds)));
    refs[name] = testing::DecodeWithMpg123Tool(path).value_or("");
  };
  make("jingle", folder + "templates/jingle.mp3", 1.0);
  make("one", folder + "one.mp3", 1.2);
  make("two", folder + "two.mp3", 0.8);
  make("never", folder + "never.mp3", 1.0);  // the last entry is never drawn
  WriteProfileString(folder + "config.ini", "ZAMRACONFIG", "sfx_w1", "jingle.mp3");
  WriteListFile(folder + "rallfm.lfm",
                {folder + "one.mp3", folder + "two.mp3", folder + "never.mp3"});

  const std::string wav = folder + "radio.wav";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("KALVIRA_PROGRAM_DIR", folder.c_str(), 1);
    ::setenv("KALVIRA_AUDIO_OUT", ("wav:" + wav).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::vector<std::string> pieces;
  const bool enough = testing::WaitUntil(
      [&] {
        pieces = Pieces(WavData(testing::ReadFileBytes(wav)), refs);
        return pieces.size() >= 4 || (!pieces.empty() && pieces.back() == "?");
      },
      std::chrono::seconds(60));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(enough) << "the recording did not grow to four pieces";
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front(), "jingle");
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    EXPECT_TRUE(pieces[i] == "one" || pieces[i] == "two") << i << ": " << pieces[i];
  }
}

// Starts `program` in `folder` offscreen, recording to `wav`, with its standard error in
// `log`. `unset` names variables the child must not have.
pid_t StartProgram(const std::string& program, const std::string& folder, const std::string& wav,
                   const std::string& log, const std::vector<std::string>& unset = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("KALVIRA_PROGRAM_DIR", folder.c_str(), 1);
    ::setenv("KALVIRA_AUDIO_OUT", ("wav:" + wav).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const std::string& name : unset) ::unsetenv(name.c_str());
    if (std::freopen(log.c_str(), "w", stderr) == nullptr) ::_exit(126);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// The exit code of `pid` once it has ended within `deadline`, else -1 (it is then killed).
int ExitCode(pid_t pid, std::chrono::seconds deadline) {
  int status = 0;
  if (!testing::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, deadline)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The data size a WAV file's header names, and the bytes the file holds after the data
// chunk's header; nothing when the file has no RIFF/WAVE header with a data chunk.
struct WavSizes {
  std::uint32_t riff = 0;   // the RIFF size field
  std::uint32_t named = 0;  // the data chunk's size field
  std::size_t held = 0;     // bytes after the data chunk's header
  std::size_t file = 0;     // the file's size
};
std::optional<WavSizes> SizesOf(const std::string& bytes) {
  const std::size_t at = bytes.find("data");
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || at == std::string::npos ||
      at + 8 > bytes.size()) {
    return std::nullopt;
  }
  const auto le32 = [&](std::size_t i) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<std::uint8_t>(bytes[i + k]);
    return v;
  };
  return WavSizes{le32(4), le32(at + 4), bytes.size() - at - 8, bytes.size()};
}

// A recording stopped by a signal: SIGTERM (a desktop logging out) and SIGINT (Ctrl+C)
// end the program promptly with exit code 0 and leave a whole WAV file; SIGKILL leaves a
// header that names all the file holds but the last second at most.
TEST_F(ProgramTest, ARecordingStoppedByASignalIsWhole) {
  constexpr std::size_t kSecond = 44100 * 4;  // bytes of 16-bit stereo at 44.1 kHz

  ASSERT_TRUE(testing::MakeMp3(folder + "templates/jingle.mp3", testing::Mp3Recipe(44100, 2, 0.5)));
  ASSERT_TRUE(testing::MakeMp3(folder + "long.mp3", testing::Mp3Recipe(44100, 2, 30.0)));
  WriteProfileString(folder + "config.ini", "ZAMRACONFIG", "sfx_w1", "jingle.mp3");
  WriteListFile(folder + "rallfm.lfm", {folder + "long.mp3"});

  for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string wav = folder + "radio-" + std::to_string(signal) + ".wav";
    const pid_t pid = StartProgram(program, folder, wav, wav + ".log");
    ASSERT_GE(pid, 0);
    // Two seconds of sound in the file, whatever its header says yet.
    const bool recorded = testing::WaitUntil(
        [&] { return WavData(testing::ReadFileBytes(wav)).size() >= 2 * kSecond; },
        std::chrono::seconds(60));
    ::kill(pid, signal);
    int status = 0;
    const bool ended = testing::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                          std::chrono::seconds(10));
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(recorded) << "the recording did not grow to two seconds";
    ASSERT_TRUE(ended) << "the program did not end within ten seconds";
    const std::optional<WavSizes> sizes = SizesOf(testing::ReadFileBytes(wav));
    ASSERT_TRUE(sizes.has_value());
    EXPECT_GE(sizes->named, 2 * kSecond - kSecond / 2);
    if (signal == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(status));
      EXPECT_LE(sizes->named, sizes->held);
      EXPECT_LE(sizes->held - sizes->named, kSecond);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(sizes->named, sizes->held);
      EXPECT_EQ(sizes->riff, sizes->file - 8);
    }
  }
}

// Two starts in one program folder, without a session bus: the second shows the first
// one's window and ends with code 0, never playing; a radio that was killed leaves the
// folder free for the next start.
TEST_F(ProgramTest, ASecondStartShowsTheRunningRadioAndEnds) {
  ASSERT_TRUE(testing::MakeMp3(folder + "templates/jingle.mp3", testing::Mp3Recipe(44100, 2, 1.0)));
  ASSERT_TRUE(testing::MakeMp3(folder + "one.mp3", testing::Mp3Recipe(44100, 2, 1.0)));
  WriteProfileString(folder + "config.ini", "ZAMRACONFIG", "sfx_w1", "jingle.mp3");
  WriteListFile(folder + "rallfm.lfm", {folder + "one.mp3"});
  const std::vector<std::string> no_bus = {"DBUS_SESSION_BUS_ADDRESS"};
  const auto recording = [&](const std::string& name) {
    return testing::ReadFileBytes(folder + name).size();
  };

  const pid_t first =
      StartProgram(program, folder, folder + "first.wav", folder + "first.log", no_bus);
  ASSERT_TRUE(testing::WaitUntil([&] { return recording("first.wav") > 100000; }))
      << testing::ReadFileBytes(folder + "first.log");
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    const pid_t second =
        StartProgram(program, folder, folder + "second.wav", folder + "second.log", no_bus);
    EXPECT_EQ(ExitCode(second, std::chrono::seconds(30)), 0);
    EXPECT_NE(testing::ReadFileBytes(folder + "second.log").find("its window is shown"),
              std::string::npos)
        << testing::ReadFileBytes(folder + "second.log");
    EXPECT_FALSE(fs::exists(folder + "second.wav")) << "the second start played";
  }
  // The first radio plays on.
  const std::size_t before = recording("first.wav");
  EXPECT_TRUE(testing::WaitUntil([&] { return recording("first.wav") > before; }));
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);

  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  const pid_t next = StartProgram(program, folder, folder + "next.wav", folder + "next.log");
  EXPECT_TRUE(testing::WaitUntil([&] { return recording("next.wav") > 100000; }))
      << testing::ReadFileBytes(folder + "next.log");
  ::kill(next, SIGKILL);
  ::waitpid(next, nullptr, 0);
}

}  // namespace
}  // namespace kalvira
