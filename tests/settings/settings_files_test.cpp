// The six settings operations on real files in a program folder of their own.
#include "settings/settings_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "base/cp1251.h"
#include "platform/profile.h"
#include "tests/support/test_support.h"

namespace kalvira {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

using Clock = std::chrono::system_clock;

// 2009-12-08 11:03:27 UTC, 14:03:27 in Moscow.
Clock::time_point TheMoment() {
  return Clock::from_time_t(1260270207);
}

// Each test gets its own temporary folder and a clock frozen at now_, which tests move forward by
// hand; the lambda captures this, so files_ reads the current now_ on every call.
class SettingsFilesTest : public ::testing::Test {
 protected:
  // The old TZ is saved before it is overridden so TearDown can restore it, or unset it if there
  // was none. MSK-3 is a POSIX zone string for three hours ahead of UTC with no daylight saving,
  // so no zone database is needed.
  void SetUp() override {
    // Moscow time without a time-zone database: log keys are in local time.
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) saved_tz_ = tz;
    had_tz_ = tz != nullptr;
    ::setenv("TZ", "MSK-3", 1);
    ::tzset();
  }
  // tzset is needed again so that later local-time conversions in the process see the restored
  // zone.
  void TearDown() override {
    if (had_tz_) {
      ::setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  std::string Dir() const { return dir_.path().string() + "/"; }
  std::string Config() const { return ReadFileBytes(dir_.path() / "config.ini"); }
  std::string Rating() const { return ReadFileBytes(dir_.path() / "sraiting.ini"); }

  testing::TempDir dir_;
  Clock::time_point now_ = TheMoment();
  // files_ is declared after dir_ and now_, so both exist when its initializer calls Dir() and
  // captures the clock.
  TSettingsFiles files_{Dir(), [this] { return now_; }};

 private:
  std::string saved_tz_;
  bool had_tz_ = false;
};

// A read of a missing file returns empty and creates nothing; the first write creates the file
// with the section header and CRLF line ends.
TEST_F(SettingsFilesTest, ReadsOfAMissingFileAreEmptyAndCreateNothing) {
  EXPECT_EQ(files_.ReadConfigValue("FormCaption"), "");
  EXPECT_EQ(files_.ReadGenreStation("Pop"), "");
  EXPECT_FALSE(fs::exists(dir_.path() / "config.ini"));
  files_.WriteConfigValue("FirstLoaded", "0");
  EXPECT_EQ(Config(), "[ZAMRACONFIG]\r\nFirstLoaded=0\r\n");
}

// Lookups ignore letter case, including Cyrillic keys stored in cp1251, and trim the value's
// spaces; values come back as stored, and a key in another section is not found.
TEST_F(SettingsFilesTest, ReadsTheSettingsAndGenresAsTheFileHoldsThemNow) {
  WriteFileBytes(dir_.path() / "config.ini",
                 Utf8ToCp1251("[ZAMRACONFIG]\r\nSKIN =  skins/dark.skn  \r\n"
                              "SenderCaption=Интеллектуальное радио\r\n"
                              "[GENRES]\r\npop=POP\r\nРок=ULTRA\r\nDisco=Pop\r\n"));
  EXPECT_EQ(files_.ReadConfigValue("skin"), "skins/dark.skn");
  EXPECT_EQ(files_.ReadConfigValue("SenderCaption"), "Интеллектуальное радио");
  EXPECT_EQ(files_.ReadConfigValue("pop"), "");  // another section's key
  EXPECT_EQ(files_.ReadGenreStation("Pop"), "POP");
  EXPECT_EQ(files_.ReadGenreStation("РОК"), "ULTRA");
  EXPECT_EQ(files_.ReadGenreStation("Disco"), "Pop");  // as stored; only "POP" is a station
  EXPECT_EQ(files_.ReadGenreStation("Jazz"), "");

  // A change by hand counts at the next call: nothing is cached.
  WriteFileBytes(dir_.path() / "config.ini", "[GENRES]\r\npop=CLASSIC\r\n");
  EXPECT_EQ(files_.ReadGenreStation("Pop"), "CLASSIC");
  EXPECT_EQ(files_.ReadConfigValue("SKIN"), "");
}

// An existing key is replaced where it stands, and a new key is added at the end of its section,
// before the blank line that separates it from the next section.
TEST_F(SettingsFilesTest, WriteConfigValueKeepsTheRestOfTheFile) {
  const std::string before = Utf8ToCp1251(
      "[ZAMRACONFIG]\r\nzmsUserName=old@example.org\r\nOnlineChat=1\r\n\r\n"
      "[GENRES]\r\nPop=POP\r\n");
  WriteFileBytes(dir_.path() / "config.ini", before);
  files_.WriteConfigValue("zmsUserName", "new@example.org");
  files_.WriteConfigValue("zmsPassword", "c2VjcmV0");
  EXPECT_EQ(Config(), Utf8ToCp1251("[ZAMRACONFIG]\r\nzmsUserName=new@example.org\r\n"
                                   "OnlineChat=1\r\nzmsPassword=c2VjcmV0\r\n\r\n"
                                   "[GENRES]\r\nPop=POP\r\n"));
}

// Log keys are precise to the second. The second call lands 999 ms after the first, in the same
// second, and overwrites it; 1 ms more crosses into the next second and adds a key. Line breaks in
// a message become spaces, so each CRLF turns into two spaces.
TEST_F(SettingsFilesTest, TwoErrorsInOneSecondLeaveTheSecond) {
  WriteFileBytes(dir_.path() / "config.ini", "[ZAMRACONFIG]\r\nOnlineChat=1\r\n");
  files_.LogError("Ошибка проверки обновления программы");
  now_ += 999ms;
  files_.LogError("Не возможно авторизоваться на сервере!");
  now_ += 1ms;
  files_.LogError("line one\r\nline two");
  EXPECT_EQ(Config(),
            Utf8ToCp1251("[ZAMRACONFIG]\r\nOnlineChat=1\r\n[ERRORLOG]\r\n"
                         "08.12.2009 - 14:03:27=Не возможно авторизоваться на сервере!\r\n"
                         "08.12.2009 - 14:03:28=line one  line two\r\n"));
}

// The Russian short date keeps its leading zeros; the long time (H:mm:ss) has none for
// the hour.
TEST(LogErrorKey, RussianShortDateAndLongTime) {
  // This test runs in UTC without the fixture, so it saves and restores TZ itself.
  const char* tz = std::getenv("TZ");
  const std::string saved = tz != nullptr ? tz : "";
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  // Each case pairs a time_t with its expected key, covering a single-digit hour, midnight and the
  // last second of a day.
  const struct {
    std::time_t when;
    const char* key;
  } cases[] = {
      {1767323045, "02.01.2026 - 3:04:05"}, {1260270207, "08.12.2009 - 11:03:27"},
      {1767225600, "01.01.2026 - 0:00:00"}, {1767311999, "01.01.2026 - 23:59:59"},
      {951782400, "29.02.2000 - 0:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogErrorKey(Clock::from_time_t(c.when)), c.key) << c.when;
  }
  if (tz != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// Each vote adds or subtracts one from RAIT in a section named after the track path. Three votes
// for and one against give 2; a track with no section starts from zero, so one vote against gives
// -1. Votes touch only sraiting.ini.
TEST_F(SettingsFilesTest, VotesAddUpPerTrack) {
  const std::string track = "/музыка/Группа/Песня [Live].mp3";
  for (int i = 0; i < 3; ++i) files_.VoteFor(track);
  files_.VoteAgainst(track);
  files_.VoteAgainst("/other.mp3");
  EXPECT_EQ(Rating(), Utf8ToCp1251("[" + track + "]\r\nRAIT=2\r\n[/other.mp3]\r\nRAIT=-1\r\n"));
  // The section of a track is found whatever the letter case of its path.
  files_.VoteFor("/МУЗЫКА/группа/песня [live].MP3");
  EXPECT_EQ(ReadProfileString(dir_.path() / "sraiting.ini", track, "RAIT"), "3");
  EXPECT_FALSE(fs::exists(dir_.path() / "config.ini"));
}

// A stored value counts only when the whole trimmed, unquoted text is an optional sign followed by
// ASCII digits that fit a signed 64-bit integer; anything else counts as 0, so one vote for writes
// 1.
TEST_F(SettingsFilesTest, AStoredValueThatIsNotANumberCountsAsZero) {
  struct Case {
    const char* stored;
    const char* after_vote_for;
  };
  const Case cases[] = {
      {"5", "6"},
      {" 5 ", "6"},    // the format trims
      {"\"5\"", "6"},  // and removes quotes
      {"+5", "6"},
      {"-3", "-2"},
      {"007", "8"},
      {"-0", "1"},
      {"", "1"},
      {"12abc", "1"},  // the whole value must be a number
      {"abc", "1"},
      {"1.5", "1"},
      {"0x10", "1"},
      {"- 3", "1"},
      {"+-3", "1"},
      {"+", "1"},
      {"-", "1"},
      {"٣", "1"},                     // Arabic-Indic digit: not a decimal number here
      {"99999999999999999999", "1"},  // does not fit
      {"9223372036854775807", "9223372036854775807"},  // stays at the limit
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir_.path() / "sraiting.ini",
                   Utf8ToCp1251(std::string("[/t.mp3]\r\nRAIT=") + c.stored + "\r\n"));
    files_.VoteFor("/t.mp3");
    EXPECT_EQ(ReadProfileString(dir_.path() / "sraiting.ini", "/t.mp3", "RAIT"), c.after_vote_for)
        << c.stored;
  }
  // The same limit applies at the bottom: a vote against at the 64-bit minimum leaves the value
  // unchanged instead of wrapping.
  WriteFileBytes(dir_.path() / "sraiting.ini", "[/t.mp3]\r\nRAIT=-9223372036854775808\r\n");
  files_.VoteAgainst("/t.mp3");
  EXPECT_EQ(Rating(), "[/t.mp3]\r\nRAIT=-9223372036854775808\r\n");
}

// A folder path that runs through a regular file makes every write fail. Each of the four writers
// must throw an Exception naming the file it tried, while reads still return empty and the file in
// the way is left untouched.
TEST_F(SettingsFilesTest, RefusedWritesReachTheCaller) {
  WriteFileBytes(dir_.path() / "plain", "a file, not a folder");
  const TSettingsFiles broken(dir_.path().string() + "/plain/");
  const std::string config = dir_.path().string() + "/plain/config.ini";
  const std::string rating = dir_.path().string() + "/plain/sraiting.ini";
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string path;
  };
  const Case cases[] = {
      {"LogError", [&] { broken.LogError("x"); }, config},
      {"WriteConfigValue", [&] { broken.WriteConfigValue("k", "v"); }, config},
      {"VoteFor", [&] { broken.VoteFor("/t.mp3"); }, rating},
      {"VoteAgainst", [&] { broken.VoteAgainst("/t.mp3"); }, rating},
  };
  for (const auto& c : cases) {
    // ADD_FAILURE, unlike FAIL, does not return, so one missing throw does not stop the remaining
    // cases from running.
    try {
      c.call();
      ADD_FAILURE() << c.what << " did not fail";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + c.path) << c.what;
    }
  }
  EXPECT_EQ(broken.ReadConfigValue("k"), "");
  EXPECT_EQ(ReadFileBytes(dir_.path() / "plain"), "a file, not a folder");
}

}  // namespace
}  // namespace kalvira
