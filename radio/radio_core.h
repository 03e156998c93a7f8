// The radio itself: the one music chain MP3In1 -> DXAudioOut1, the current station, the
// random draw of a station's next track, the start-a-file sequence, pause and resume,
// now playing and the votes. The program's core (app/kalvira_core.h) owns one; the main
// window turns its menu items and buttons into these calls and draws the pause button
// from PauseButtonResumes, the desktop's media controls do the same for media keys, and
// the output's OnDone comes here. What the listener is shown (the alert, the vote's box,
// the notice) says what the window that shows it hands over as TRadioTexts.
//
// Threads: the user-interface thread (the one bound in SyncCallQueue) makes every call,
// and OnDone of DXAudioOut1 comes back on it. StartFile blocks that thread for the start
// wait (300 ms) without processing messages, so no notice is handled meanwhile.
//
// Failures: a missing or empty list, a drawn path without a file and an unreadable tag
// record are written to the error log and end the call; a running track keeps playing.
// A run that ends because of its file (it cannot be opened or decoded) leads to the next
// draw. Two failures stop the drawing instead, so the radio never spins: a sound device
// that cannot be opened or is lost, and kMaxSilentRuns runs in a row that played no
// sound at all (a station of broken files). Each is reported once: one error-log line,
// one line on standard error and one notice; the pause button then offers to resume and
// the state is stopped until the listener's next play command (a station choice, the current
// station included, the pause button, a skip) tries again. A retry that fails is reported
// again, once per command.
// Writes to the settings files raise ProfileWriteError, which nothing here catches.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/dx_audio_out.h"
#include "audio/mp3_in.h"
#include "platform/desktop_services.h"
#include "settings/settings_files.h"

namespace kalvira {

class SoundDevice;

// The radio core's own texts: its error-log entries.
namespace radio_texts {
inline constexpr std::string_view kMissingList = "Отсутствует лист радио для станции ";
inline constexpr std::string_view kNothingToPlay = "К сожалению данных для воспоизведения нет";
inline constexpr std::string_view kFileMissingBefore = "К сожалению файл ";
inline constexpr std::string_view kFileMissingAfter = " недоступен";
inline constexpr std::string_view kTemplatesFolder = "templates/";
// The stop after a failure (followed by the device and the reason, or by the count).
inline constexpr std::string_view kDeviceFailedLog = "Звуковое устройство недоступно: ";
inline constexpr std::string_view kSilentRunsLogBefore = "Не удалось воспроизвести ";
inline constexpr std::string_view kSilentRunsLogAfter = " композиций подряд, музыка остановлена";
}  // namespace radio_texts

// What the radio shows the listener, in the words of the window that shows it (the main
// window's texts, app/main_window_texts.h): the alert of a file without tags, the vote's
// box and the notice of a stop after a failure.
struct TRadioTexts {
  std::string no_tags;
  std::string vote_counted;
  std::string vote_caption;
  int vote_for_picture = 0;
  int vote_against_picture = 0;
  // The notice: the device's failure (followed by the device and the reason) or the
  // silent runs (around the count), then how to try again.
  std::string device_failed_notice;
  std::string silent_runs_notice_before;
  std::string silent_runs_notice_after;
  std::string try_again_notice;
};

// The alert text of a track: <b>STATION</b> - Artist<br>Track.
std::string NowPlayingMarkup(std::string_view station, std::string_view artist,
                             std::string_view track);

// The draw of PlayRandomTrack for a list of `count` (> 0) entries: uniform from 0 to
// count - 2, since the bound given to the generator is count - 1 and the generator never
// returns its bound; 0 for a list of one.
std::size_t DrawIndex(std::size_t count, std::mt19937_64& random);

class TRadioCore {
 public:
  struct Options {
    // The sound device of DXAudioOut1; the one KALVIRA_AUDIO_OUT chooses when empty.
    std::shared_ptr<SoundDevice> device;
    // The wait between stopping the old run and starting the new one.
    std::chrono::milliseconds start_wait{300};
    // Seed of the random draw; taken from the clock when empty.
    std::function<std::uint64_t()> seed;
    // Tells the listener of a stop after a failure; none when null.
    INotice* notice = nullptr;
    // Writes one line to standard error when empty.
    std::function<void(const std::string& line)> error_line;
    // What the alert, the vote's box and the notice say.
    TRadioTexts texts;
  };

  // Runs in a row that end without a single sample before the drawing stops. A broken
  // file costs a start wait (300 ms) and a failed open: eight of them give up on a
  // station of broken files within about three seconds, while a station where half the
  // files are broken stops by chance once in 256 draws at most, and then only until the
  // next command.
  static constexpr int kMaxSilentRuns = 8;

  // Playback as a desktop media control sees it.
  enum class PlayState { kStopped, kPlaying, kPaused };

  // `program_dir` ends with "/". The references must outlive the core.
  TRadioCore(std::string program_dir, const TSettingsFiles& settings, IAlertPopup& alert,
             IMessageBox& message_box, Options options);
  explicit TRadioCore(std::string program_dir, const TSettingsFiles& settings, IAlertPopup& alert,
                      IMessageBox& message_box);
  ~TRadioCore();
  TRadioCore(const TRadioCore&) = delete;
  TRadioCore& operator=(const TRadioCore&) = delete;

  // The station being played ("ALLFM", "POP", "CLASSIC", "ULTRA", "ENERGY"); empty until
  // the start sequence sets it.
  const std::string& CurrentStation() const { return current_station_; }
  void SetCurrentStation(std::string_view code) { current_station_ = code; }

  // The station menu (N1, N2, N3, N4, N9 and the tray's menu): a different station becomes
  // current and a track of it is drawn; the current one changes nothing.
  void SelectStation(std::string_view code);

  // Draws a random track of CurrentStation and starts it. The last entry of a list of two
  // or more is never drawn (the draw's bound is count - 1).
  void PlayRandomTrack();

  // The start-a-file sequence: stop without waiting, wait, give `path` to MP3In1, run.
  void StartFile(const std::string& path);
  // The start jingle: templates/ + sfx_w1 through the start-a-file sequence.
  void StartJingle();

  // OnDone of DXAudioOut1: the next track.
  void DXAudioOut1Done();

  // The pause button: pauses when a press pauses, else resumes; then a press does the
  // other. Stopped by a failure, it tries again instead.
  void PauseOrPlay();
  // The pause button's state, which its caption shows: true while a press resumes, false
  // while it pauses. It keeps its own count: a run that ends while paused leaves it at
  // "resume".
  bool PauseButtonResumes() const { return resume_offered_; }
  // Stopped after a device failure or too many silent runs, until the next play command.
  bool StoppedByFailure() const { return stopped_by_failure_; }

  // The "?" button: the alert names the current file's artist and track. A current file
  // that cannot be read (gone, damaged, none given yet) is logged and nothing is shown.
  void ShowNowPlaying();
  // The vote menu: one vote for or against the current file, then the confirmation box.
  void VoteFor();
  void VoteAgainst();

  // A radio "skip" (desktop media keys): a new track of the current station replaces the
  // one playing, without the second draw that the stopped run's notice would cause.
  void Skip();

  PlayState State() const;
  // The file MP3In1 holds: the one playing, or the last one given to it.
  std::string CurrentFile() const { return mp3_in1_.FileName(); }
  // Runs started so far (the jingle and every track): tells one track from the next.
  std::uint64_t Starts() const { return starts_; }
  // `handler` runs after every change of the track, of State or of PauseButtonResumes,
  // until RemoveOnChanged with the returned id. Handlers run in the order added.
  int AddOnChanged(std::function<void()> handler);
  void RemoveOnChanged(int id);

  TMP3In& MP3In1() { return mp3_in1_; }
  TDXAudioOut& DXAudioOut1() { return dx_audio_out1_; }

 private:
  void Vote(bool for_it);
  void Changed();
  // Stops drawing and reports: one log line, one standard-error line, one notice.
  void StopAfterFailure(const std::string& log, const std::string& line, const std::string& notice);
  // Stopped by a failure: leaves that state and draws again; false when not stopped.
  bool RetryAfterFailure();
  // The alert of a track; false when its tags cannot be read (logged).
  bool ReadNowPlaying(const std::string& path, std::string* artist, std::string* track);

  const std::string program_dir_;
  const TSettingsFiles& settings_;
  IAlertPopup& alert_;
  IMessageBox& message_box_;
  const std::chrono::milliseconds start_wait_;
  INotice* const notice_;
  const std::function<void(const std::string&)> error_line_;
  const TRadioTexts texts_;

  // User-interface thread only.
  std::string current_station_;
  std::vector<std::pair<int, std::function<void()>>> on_changed_;
  int next_handler_id_ = 0;
  bool resume_offered_ = false;  // PauseButtonResumes
  std::mt19937_64 random_;
  bool paused_ = false;
  bool skipping_ = false;         // a Skip is drawing
  int done_notices_to_skip_ = 0;  // notices of runs a Skip stopped
  std::uint64_t starts_ = 0;
  bool stopped_by_failure_ = false;
  int silent_runs_ = 0;  // runs in a row that ended without a sample

  TMP3In mp3_in1_;
  TDXAudioOut dx_audio_out1_;  // after its input, so it goes first
};

}  // namespace kalvira
