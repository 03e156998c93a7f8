// The radio core over a real chain: real MP3 files played through TMP3In and
// TDXAudioOut into the WAV-file device, in real time, or into the simulated device where
// the device has to fail; the test thread is the user-interface thread.
#include "radio/radio_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/main_window_texts.h"
#include "audio/sound_device.h"
#include "base/sync_call.h"
#include "platform/profile.h"
#include "radio/stations.h"
#include "settings/settings_keys.h"
#include "tests/audio/support/forwarding_reader.h"
#include "tests/audio/support/simulated_sound_device.h"
#include "tests/radio/radio_fixture.h"

namespace kalvira {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ProgramFolder;

bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  return testing::WaitUntil(
      [&] {
        SyncCallQueue::Instance().RunPending();
        return condition();
      },
      deadline);
}

TEST(DrawIndexTest, TheLastEntryOfTwoOrMoreIsNeverDrawn) {
  struct Case {
    std::size_t count;
    std::set<std::size_t> expected;  // every index some seed gives, and no other
  };
  const std::vector<Case> cases = {{1, {0}}, {2, {0}}, {3, {0, 1}}, {5, {0, 1, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::mt19937_64 random(12345);
    std::set<std::size_t> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(DrawIndex(c.count, random));
    EXPECT_EQ(seen, c.expected);
  }
}

class RadioCoreTest : public ::testing::Test {
 protected:
  RadioCoreTest() {
    SyncCallQueue::Instance().BindUiThread();
    wav_ = folder_.File("out.wav");
  }

  // A core over the WAV device; `wait` is the start wait.
  std::unique_ptr<TRadioCore> MakeCore(
      std::chrono::milliseconds wait = std::chrono::milliseconds(300)) {
    TRadioCore::Options options;
    options.device = MakeWavFileSoundDevice(wav_);
    options.start_wait = wait;
    options.seed = [] { return 42; };
    options.texts = main_texts::RadioTexts();
    auto core = std::make_unique<TRadioCore>(folder_.Dir(), folder_.Settings(), alert_, box_,
                                             std::move(options));
    core->AddOnChanged([this, c = core.get()] {
      if (c->Starts() != starts_.size()) starts_.push_back({c->CurrentFile(), Clock::now()});
    });
    return core;
  }

  struct Start {
    std::string file;
    Clock::time_point at;
  };

  ProgramFolder folder_;
  std::string wav_;
  testing::RecordingAlert alert_;
  testing::RecordingMessageBox box_;
  std::vector<Start> starts_;
};

TEST_F(RadioCoreTest, FailuresAreLoggedAndStartNothing) {
  struct Case {
    const char* name;
    std::string station;
    std::vector<std::string> list;  // written to the station's list file unless `no_list`
    bool no_list;
    std::vector<std::string> log;
  };
  const std::string missing = folder_.File("it's gone.mp3");
  const std::vector<Case> cases = {
      {"missing ALLFM list",
       "ALLFM",
       {},
       true,
       {"Отсутствует лист радио для станции AllFM", "К сожалению данных для воспоизведения нет"}},
      {"missing ENERGY list",
       "ENERGY",
       {},
       true,
       {"Отсутствует лист радио для станции ENERGY", "К сожалению данных для воспоизведения нет"}},
      {"missing CLASSIC list",
       "CLASSIC",
       {},
       true,
       {"Отсутствует лист радио для станции CLASSIC", "К сожалению данных для воспоизведения нет"}},
      {"empty list", "POP", {}, false, {"К сожалению данных для воспоизведения нет"}},
      {"missing file, quote doubled",
       "ULTRA",
       {missing},
       false,
       {"К сожалению файл '" + folder_.File("it''s gone.mp3") + "' недоступен"}},
      {"empty line drawn", "POP", {"", "/never"}, false, {"К сожалению файл '' недоступен"}},
      {"a folder is no file",
       "POP",
       {folder_.Dir() + "templates"},
       false,
       {"К сожалению файл '" + folder_.Dir() + "templates' недоступен"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder_.File("config.ini"));
    for (const auto& station : kStations)
      std::filesystem::remove(folder_.File(std::string(station.list_file)));
    const StationInfo& station = *FindStation(c.station);
    if (!c.no_list) folder_.WriteList(std::string(station.list_file), c.list);
    auto core = MakeCore(std::chrono::milliseconds(0));
    core->SetCurrentStation(c.station);
    core->PlayRandomTrack();
    EXPECT_EQ(folder_.LogMessages(), c.log);
    EXPECT_EQ(core->Starts(), 0u);
    EXPECT_EQ(core->State(), TRadioCore::PlayState::kStopped);
  }
}

TEST_F(RadioCoreTest, AlertNamesStationArtistAndTrackNumber) {
  const std::string band =
      folder_.MakeTrack("band.mp3", 0.5, {"--ta", "Band", "--tn", "7", "--tt", "Title"});
  const std::string untagged = folder_.MakeTrack("untagged.mp3", 0.5, {"--tt", "Only a title"});
  folder_.WriteList("rpop.lfm", {band});
  folder_.WriteList("rallfm.lfm", {untagged});
  auto core = MakeCore();
  core->SetCurrentStation("POP");
  core->PlayRandomTrack();
  ASSERT_EQ(alert_.shown, std::vector<std::string>{"<b>POP</b> - Band<br>7"});
  EXPECT_EQ(core->CurrentFile(), band);

  // "?" names the same. A file without an artist shows no alert when it starts, and "?"
  // gives the red message for it.
  core->ShowNowPlaying();
  EXPECT_EQ(alert_.shown.back(), "<b>POP</b> - Band<br>7");
  core->SelectStation("ALLFM");
  EXPECT_EQ(core->CurrentFile(), untagged);
  EXPECT_EQ(alert_.shown.size(), 2u);
  core->ShowNowPlaying();
  EXPECT_EQ(alert_.shown.back(),
            "<font color=\"red\">Ошибка, к сожалению файл не поддерживает ID3 теги</font>");
}

TEST_F(RadioCoreTest, ChoosingTheCurrentStationDoesNothing) {
  folder_.WriteList("rallfm.lfm", {});
  auto core = MakeCore(std::chrono::milliseconds(0));
  core->SetCurrentStation("ALLFM");
  core->PlayRandomTrack();  // silent: the list is empty
  core->SelectStation("ALLFM");
  EXPECT_EQ(folder_.LogMessages().size(), 1u);
  EXPECT_EQ(core->Starts(), 0u);
}

// A station change while a track plays: the new station's track starts, the stopped
// run's notice draws again about 300 ms later, and from then on one track follows each.
TEST_F(RadioCoreTest, StationChangeWhilePlayingDrawsTwiceThenOnePerTrack) {
  const std::string all = folder_.MakeTrack("all.mp3", 3.0);
  const std::string pop = folder_.MakeTrack("pop.mp3", 1.0);
  folder_.WriteList("rallfm.lfm", {all});
  folder_.WriteList("rpop.lfm", {pop});
  auto core = MakeCore();
  core->SetCurrentStation("ALLFM");
  core->PlayRandomTrack();
  ASSERT_EQ(core->State(), TRadioCore::PlayState::kPlaying);
  core->SelectStation("POP");
  ASSERT_TRUE(PumpUntil([&] { return starts_.size() >= 4; }));
  EXPECT_EQ(starts_[0].file, all);
  for (std::size_t i = 1; i < starts_.size(); ++i) EXPECT_EQ(starts_[i].file, pop);
  // The second draw follows the first by the start wait; the third waits for the whole
  // second track (1 s of audio and the play-out).
  EXPECT_GE(starts_[2].at - starts_[1].at, std::chrono::milliseconds(300));
  EXPECT_LT(starts_[2].at - starts_[1].at, std::chrono::milliseconds(1000));
  EXPECT_GE(starts_[3].at - starts_[2].at, std::chrono::milliseconds(1000));
  EXPECT_EQ(folder_.LogMessages(), std::vector<std::string>{});
}

TEST_F(RadioCoreTest, PauseCaptionTogglesAndAStationChangeWhilePausedPlaysAtOnce) {
  const std::string all = folder_.MakeTrack("all.mp3", 3.0);
  const std::string pop = folder_.MakeTrack("pop.mp3", 3.0);
  folder_.WriteList("rallfm.lfm", {all});
  folder_.WriteList("rpop.lfm", {pop});
  auto core = MakeCore();

  // Silent radio: only the caption changes.
  EXPECT_FALSE(core->PauseButtonResumes());
  core->PauseOrPlay();
  EXPECT_TRUE(core->PauseButtonResumes());
  EXPECT_EQ(core->State(), TRadioCore::PlayState::kStopped);
  core->PauseOrPlay();
  EXPECT_FALSE(core->PauseButtonResumes());

  core->SetCurrentStation("ALLFM");
  core->PlayRandomTrack();
  core->PauseOrPlay();
  EXPECT_TRUE(core->PauseButtonResumes());
  EXPECT_EQ(core->State(), TRadioCore::PlayState::kPaused);
  core->PauseOrPlay();
  EXPECT_EQ(core->State(), TRadioCore::PlayState::kPlaying);
  core->PauseOrPlay();

  core->SelectStation("POP");
  EXPECT_EQ(core->CurrentFile(), pop);
  EXPECT_EQ(core->State(), TRadioCore::PlayState::kPlaying);
  EXPECT_TRUE(core->PauseButtonResumes());  // the button keeps its own count
  core->PauseOrPlay();                      // resumes nothing
  EXPECT_FALSE(core->PauseButtonResumes());
  EXPECT_EQ(core->State(), TRadioCore::PlayState::kPlaying);
}

TEST_F(RadioCoreTest, VotesAreStoredPerFileAndAlwaysConfirmed) {
  const std::string track = folder_.MakeTrack("it's.mp3", 0.5);
  auto core = MakeCore(std::chrono::milliseconds(0));
  core->VoteFor();  // no file yet: nothing stored, the box still shows
  ASSERT_EQ(box_.requests.size(), 1u);
  EXPECT_EQ(ReadProfileString(folder_.File("sraiting.ini"), track, "RAIT"), "");

  core->MP3In1().SetFileName(track);
  core->VoteFor();
  core->VoteFor();
  core->VoteFor();
  core->VoteAgainst();
  EXPECT_EQ(ReadProfileString(folder_.File("sraiting.ini"), track, "RAIT"), "2");
  ASSERT_EQ(box_.requests.size(), 5u);
  for (std::size_t i = 0; i < box_.requests.size(); ++i) {
    const MessageBoxRequest& r = box_.requests[i];
    EXPECT_EQ(r.text, "Ваш голос учтен");
    EXPECT_EQ(r.caption, "Голосование");
    EXPECT_EQ(r.buttons, MessageButtons::kOkCancel);
    EXPECT_EQ(r.picture, i == 4 ? 10 : 8);
  }
}

// Desktop media keys: Next replaces the track without a second draw.
TEST_F(RadioCoreTest, SkipStartsOneNewTrackOfTheStation) {
  const std::string a = folder_.MakeTrack("a.mp3", 1.0);
  const std::string b = folder_.MakeTrack("b.mp3", 1.0);
  folder_.WriteList("rallfm.lfm", {a, b, "/never drawn"});
  auto core = MakeCore();
  core->SetCurrentStation("ALLFM");
  core->PlayRandomTrack();
  core->Skip();
  ASSERT_EQ(starts_.size(), 2u);
  // The skipped run's notice starts nothing: the next start is the end of the new track.
  ASSERT_TRUE(PumpUntil([&] { return starts_.size() >= 3; }));
  EXPECT_GE(starts_[2].at - starts_[1].at, std::chrono::milliseconds(1000));
}

// A jingle that is not an MP3 fails its run like any file; the music starts after it.
TEST_F(RadioCoreTest, AJingleThatIsNoMp3LeadsToTheMusic) {
  const std::string track = folder_.MakeTrack("a.mp3", 1.0);
  folder_.WriteList("rallfm.lfm", {track});
  std::filesystem::create_directories(folder_.File("templates"));
  testing::WriteFileBytes(folder_.File("templates/jingle.mp3"), "<html>not a sound</html>\n");
  WriteProfileString(folder_.File("config.ini"), settings::kConfigSection, settings::kStartJingle,
                     "jingle.mp3");
  auto core = MakeCore(std::chrono::milliseconds(0));
  core->SetCurrentStation("ALLFM");
  core->StartJingle();
  ASSERT_TRUE(PumpUntil([&] { return core->CurrentFile() == track; }));
  ASSERT_TRUE(PumpUntil([&] { return core->State() == TRadioCore::PlayState::kPlaying; }));
}

// Whatever a list holds, a draw ends in a track or in a log entry, and the list file is
// left as it was.
TEST_F(RadioCoreTest, BrokenListsNeitherCrashNorChange) {
  const std::string track = folder_.MakeTrack("a.mp3", 1.0);
  std::string garbage;
  std::mt19937 random(7);
  for (int i = 0; i < 64 * 1024; ++i) garbage += static_cast<char>(random() % 256);
  std::string huge;  // about 100 MB of entries, every one the real track
  const std::string line = track + "\r\n";
  huge.reserve(100 * 1024 * 1024 + line.size());
  while (huge.size() < 100 * 1024 * 1024) huge += line;
  const struct {
    const char* name;
    std::string bytes;
    bool plays;
  } cases[] = {
      {"random bytes", garbage, false},
      {"NUL bytes in the entries", std::string("/mu\0sic/a.mp3\r\n/b\0\0.mp3\r\nlast\r\n", 31),
       false},
      {"one line of 4 MB", std::string(4 * 1024 * 1024, 'x') + "\r\nlast\r\n", false},
      {"100 MB of entries", huge, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder_.File("config.ini"));
    testing::WriteFileBytes(folder_.File("rallfm.lfm"), c.bytes);
    auto core = MakeCore(std::chrono::milliseconds(0));
    core->SetCurrentStation("ALLFM");
    EXPECT_NO_THROW(core->PlayRandomTrack());
    EXPECT_EQ(core->Starts(), c.plays ? 1u : 0u);
    if (c.plays) {
      EXPECT_EQ(core->CurrentFile(), track);
    } else {
      const std::vector<std::string> log = folder_.LogMessages();
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].rfind("К сожалению файл '", 0), 0u) << log[0].substr(0, 80);
    }
    EXPECT_TRUE(testing::ReadFileBytes(folder_.File("rallfm.lfm")) == c.bytes);
  }
}

// The real reader, but every file is protected: opening it raises "File is protected".
class ProtectedReader final : public testing::ForwardingReader {
 public:
  bool IsProtected() const override { return true; }
};

// Reading the tags right after the start may fail; the run goes on and the failure is
// only logged.
TEST_F(RadioCoreTest, TagReadFailureAfterTheStartIsLogged) {
  const std::string track = folder_.MakeTrack("a.mp3", 0.5);
  folder_.WriteList("rallfm.lfm", {track});
  auto core = MakeCore(std::chrono::milliseconds(0));
  core->MP3In1().SetReaderFactory([] { return std::make_unique<ProtectedReader>(); });
  core->SetCurrentStation("ALLFM");
  EXPECT_NO_THROW(core->PlayRandomTrack());
  EXPECT_EQ(core->Starts(), 1u);
  EXPECT_EQ(folder_.LogMessages(),
            std::vector<std::string>{"Не возможно прочитать музыкальный файл '" + track + "'"});
  EXPECT_TRUE(alert_.shown.empty());
}

}  // namespace
}  // namespace kalvira

namespace kalvira {
namespace {

class RecordingNotice : public INotice {
 public:
  void Notify(MessageKind kind, const std::string& text) override {
    kinds.push_back(kind);
    texts.push_back(text);
  }
  std::vector<MessageKind> kinds;
  std::vector<std::string> texts;
};

// The radio over the simulated device, whose faults a test switches on and off. The
// device's clock moves by itself (every wait of the output passes at once) unless a test
// holds it.
class RadioFailureTest : public ::testing::Test {
 protected:
  RadioFailureTest() { SyncCallQueue::Instance().BindUiThread(); }

  std::unique_ptr<TRadioCore> MakeCore(int devices = 1) {
    SimulatedSoundDevice::Options device_options;
    device_options.devices = devices;
    device_ = std::make_shared<SimulatedSoundDevice>(device_options);
    TRadioCore::Options options;
    options.device = device_;
    options.start_wait = std::chrono::milliseconds(0);
    options.seed = [] { return 7; };
    options.texts = main_texts::RadioTexts();
    options.notice = &notice_;
    options.error_line = [this](const std::string& line) { error_lines_.push_back(line); };
    auto core = std::make_unique<TRadioCore>(folder_.Dir(), folder_.Settings(), alert_, box_,
                                             std::move(options));
    // The pause button's state at each of its changes, as a window showing it sees them.
    core->AddOnChanged([this, c = core.get()] {
      if (c->PauseButtonResumes() == shown_resumes_) return;
      shown_resumes_ = c->PauseButtonResumes();
      resume_changes_.push_back(shown_resumes_);
    });
    return core;
  }

  // Runs the engine's notices until the radio has stopped after a failure and the output
  // is idle with nothing left to deliver, so no later draw can come.
  ::testing::AssertionResult SettlesStopped(TRadioCore& core) {
    const bool settled = PumpUntil([&] {
      device_->AdvanceClock(std::chrono::milliseconds(100));
      return core.StoppedByFailure() && core.DXAudioOut1().Thread().IdleWithoutRun();
    });
    SyncCallQueue::Instance().RunPending();
    if (!settled) return ::testing::AssertionFailure() << "the radio did not stop";
    return ::testing::AssertionSuccess();
  }

  ProgramFolder folder_;
  testing::RecordingAlert alert_;
  testing::RecordingMessageBox box_;
  RecordingNotice notice_;
  std::vector<std::string> error_lines_;
  bool shown_resumes_ = false;
  std::vector<bool> resume_changes_;
  std::shared_ptr<SimulatedSoundDevice> device_;
};

// A device that cannot be opened stops the radio after one start: one log line, one line
// on standard error, one notice, the stopped state. Every play command of the listener
// tries once more (and is reported once more); when the device works again, music plays.
TEST_F(RadioFailureTest, ADeviceThatCannotBeOpenedIsReportedOnceAndRetriedOnCommand) {
  const std::string track = folder_.MakeTrack("a.mp3", 1.0);
  folder_.WriteList("rallfm.lfm", {track});
  struct Case {
    const char* name;
    int devices;
    SoundResult endpoint;
    SoundResult buffer;
    std::string reported;  // device and reason as the log names them
  };
  const std::vector<Case> cases = {
      {"no device at all", 0, kSoundOk, kSoundOk, "no such playback device"},
      {"device held by another program", 1, kSoundErrAllocated, kSoundOk,
       "Simulated device 0: the device is in use"},
      {"stream refused", 1, kSoundOk, kSoundErrNoDriver,
       "Simulated device 0: no such playback device"},
  };
  const std::vector<std::pair<const char*, std::function<void(TRadioCore&)>>> commands = {
      {"the current station", [](TRadioCore& core) { core.SelectStation("ALLFM"); }},
      {"the pause button", [](TRadioCore& core) { core.PauseOrPlay(); }},
      {"a skip (MPRIS Play)", [](TRadioCore& core) { core.Skip(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder_.File("config.ini"));
    notice_ = {};
    error_lines_.clear();
    shown_resumes_ = false;
    resume_changes_.clear();
    auto core = MakeCore(c.devices);
    device_->FailCreateEndpoint(c.endpoint);
    device_->FailCreateBuffer(c.buffer);
    core->SetCurrentStation("ALLFM");
    core->PlayRandomTrack();
    ASSERT_TRUE(SettlesStopped(*core));
    EXPECT_EQ(core->Starts(), 1u);
    EXPECT_EQ(folder_.LogMessages(),
              std::vector<std::string>{"Звуковое устройство недоступно: " + c.reported});
    ASSERT_EQ(error_lines_.size(), 1u);
    EXPECT_EQ(error_lines_[0].rfind(c.devices > 0 ? "sound device \"" : "sound device failed: ", 0),
              0u)
        << error_lines_[0];
    const std::size_t reason = c.reported.find(": ");
    EXPECT_NE(error_lines_[0].find(reason == std::string::npos ? c.reported
                                                               : c.reported.substr(reason + 2)),
              std::string::npos)
        << error_lines_[0];
    ASSERT_EQ(notice_.texts.size(), 1u);
    EXPECT_EQ(notice_.kinds[0], MessageKind::kError);
    EXPECT_EQ(notice_.texts[0].rfind("К сожалению звуковое устройство недоступно", 0), 0u);
    EXPECT_TRUE(core->PauseButtonResumes());
    EXPECT_EQ(resume_changes_, std::vector<bool>{true});
    EXPECT_EQ(core->State(), TRadioCore::PlayState::kStopped);

    std::size_t reports = 1;
    for (const auto& [name, command] : commands) {
      SCOPED_TRACE(name);
      command(*core);
      ASSERT_TRUE(SettlesStopped(*core));
      ++reports;
      EXPECT_EQ(core->Starts(), reports);
      EXPECT_EQ(notice_.texts.size(), reports);
      EXPECT_EQ(error_lines_.size(), reports);
      EXPECT_EQ(folder_.LogMessages().size(), reports);
      EXPECT_TRUE(core->PauseButtonResumes());
    }

    if (c.devices == 0) continue;  // a device list is read once: none comes back
    device_->FailCreateEndpoint(kSoundOk);
    device_->FailCreateBuffer(kSoundOk);
    core->PauseOrPlay();
    EXPECT_FALSE(core->PauseButtonResumes());
    EXPECT_FALSE(core->StoppedByFailure());
    ASSERT_TRUE(PumpUntil([&] {
      device_->AdvanceClock(std::chrono::milliseconds(100));
      return !device_->played().empty();
    }));
    EXPECT_EQ(notice_.texts.size(), reports);
  }
}

// A device lost in the middle of a track ends the run as a device failure, with the
// library's reason, however much of the track it played.
TEST_F(RadioFailureTest, ADeviceLostMidTrackStopsTheRadio) {
  const std::string track = folder_.MakeTrack("a.mp3", 5.0);
  folder_.WriteList("rallfm.lfm", {track});
  auto core = MakeCore();
  device_->set_sleep_mode(SimulatedSoundDevice::SleepMode::kWaitForTest);
  core->SetCurrentStation("ALLFM");
  core->PlayRandomTrack();
  ASSERT_TRUE(PumpUntil([&] {
    device_->AdvanceToNextWake(std::chrono::milliseconds(10));
    return device_->played().size() > 22050;  // half a second of 16-bit mono
  }));
  device_->Lose("ALSA: snd_pcm_writei: No such device");
  ASSERT_TRUE(PumpUntil([&] {
    device_->AdvanceToNextWake(std::chrono::milliseconds(10));
    return core->StoppedByFailure();
  }));
  device_->set_sleep_mode(SimulatedSoundDevice::SleepMode::kAdvanceClock);
  ASSERT_TRUE(SettlesStopped(*core));
  EXPECT_EQ(core->Starts(), 1u);
  EXPECT_EQ(core->DXAudioOut1().ErrorText(), "Audio output error");
  EXPECT_EQ(folder_.LogMessages(),
            std::vector<std::string>{
                "Звуковое устройство недоступно: Simulated device 0: ALSA: snd_pcm_writei: No "
                "such device"});
  EXPECT_EQ(notice_.texts.size(), 1u);
  EXPECT_EQ(error_lines_.size(), 1u);
  EXPECT_TRUE(core->PauseButtonResumes());
}

// Broken files lead to the next draw, but a run of them that never plays a sample stops
// after kMaxSilentRuns draws and is reported like a device; one playing track in between
// starts the count anew.
TEST_F(RadioFailureTest, AStationOfBrokenFilesStopsAfterAFewDraws) {
  std::vector<std::string> broken;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
    broken.push_back(folder_.File(name));
    testing::WriteFileBytes(broken.back(), "<html>not a sound</html>\n");
  }
  folder_.WriteList("rpop.lfm", broken);
  auto core = MakeCore();
  core->SelectStation("POP");
  ASSERT_TRUE(SettlesStopped(*core));
  EXPECT_EQ(core->Starts(), std::uint64_t{TRadioCore::kMaxSilentRuns});
  // Each start also logs that the file's tags cannot be read; the stop comes last.
  const std::string stopped = "Не удалось воспроизвести 8 композиций подряд, музыка остановлена";
  std::vector<std::string> log = folder_.LogMessages();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), stopped);
  EXPECT_EQ(std::count(log.begin(), log.end(), stopped), 1);
  ASSERT_EQ(notice_.texts.size(), 1u);
  EXPECT_EQ(notice_.texts[0],
            "К сожалению 8 композиций подряд не удалось воспроизвести, музыка остановлена."
            "\n\rВыберите станцию или нажмите \">\", чтобы попробовать снова.");
  ASSERT_EQ(error_lines_.size(), 1u);
  EXPECT_NE(error_lines_[0].find("8 tracks in a row played no sound"), std::string::npos);
  EXPECT_TRUE(core->PauseButtonResumes());

  // The same station again: eight more draws, one more report.
  core->SelectStation("POP");
  ASSERT_TRUE(SettlesStopped(*core));
  EXPECT_EQ(core->Starts(), 2u * TRadioCore::kMaxSilentRuns);
  EXPECT_EQ(notice_.texts.size(), 2u);

  // Broken files among good ones: the count starts anew after every track that played,
  // so the radio keeps drawing far past eight failures in all.
  const std::string good = folder_.MakeTrack("good.mp3", 0.3);
  folder_.WriteList("rpop.lfm", {good, broken[0], good, "/never drawn"});
  const std::uint64_t before = core->Starts();
  core->PauseOrPlay();
  ASSERT_TRUE(PumpUntil([&] {
    device_->AdvanceClock(std::chrono::milliseconds(100));
    return core->Starts() >= before + 3 * TRadioCore::kMaxSilentRuns;
  }));
  EXPECT_FALSE(core->StoppedByFailure());
  EXPECT_EQ(notice_.texts.size(), 2u);
  core->SetCurrentStation("ULTRA");  // no list: the next draw ends the music
  ASSERT_TRUE(PumpUntil([&] {
    device_->AdvanceClock(std::chrono::milliseconds(100));
    return core->DXAudioOut1().Thread().IdleWithoutRun();
  }));
  SyncCallQueue::Instance().RunPending();
}

}  // namespace
}  // namespace kalvira
