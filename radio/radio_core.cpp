/*
 * Drives one radio. A station's list file gives a track drawn at random, dx_audio_out1_ plays it
 * from mp3_in1_, and each finished run's done notice, handled by DXAudioOut1Done, starts the next
 * track. Station choice and Skip go through the same PlayRandomTrack and StartFile path. Repeated
 * silent runs or a failed device put the core into a stopped state, which only a play command
 * (SelectStation, PauseOrPlay or Skip) leaves, through RetryAfterFailure. Each StartFile, and each
 * handled done notice that is not dropped, announces the change to the handlers registered with
 * AddOnChanged.
 */
#include "radio/radio_core.h"

#include <sys/stat.h>

#include <cstdio>
#include <thread>

#include "audio/sound_device.h"
#include "base/cp1251.h"
#include "base/exception.h"
#include "base/quote.h"
#include "radio/list_file.h"
#include "radio/stations.h"
#include "settings/log_texts.h"
#include "settings/settings_keys.h"

namespace kalvira {

namespace {

// A file (not a folder) at `path`. A name holding NUL can name no file.
bool FileExists(const std::string& path) {
  // Checked first because c_str() would cut the name at the NUL and stat a different, shorter
  // path.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void WriteErrorLine(const std::string& line) {
  // Every line gets the program's prefix, and the flush makes it appear at once even if standard
  // error is buffered.
  std::fprintf(stderr, "kalvira: %s\n", line.c_str());
  std::fflush(stderr);
}

std::uint64_t ClockSeed() {
  // The system clock's raw tick count, used only to seed random_ when Options gives no seed.
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

std::string NowPlayingMarkup(std::string_view station, std::string_view artist,
                             std::string_view track) {
  // For station "jz", artist "A" and track "T" this yields "<b>jz</b> - A<br>T"; nothing in the
  // three parts is escaped.
  std::string out = "<b>";
  out.append(station).append("</b> - ").append(artist).append("<br>").append(track);
  return out;
}

std::size_t DrawIndex(std::size_t count, std::mt19937_64& random) {
  const std::size_t bound = count - 1;
  // PlayRandomTrack returns on an empty list before calling here, and a list of one entry gets
  // index 0 without a draw.
  if (bound == 0) return 0;
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

TRadioCore::TRadioCore(std::string program_dir, const TSettingsFiles& settings, IAlertPopup& alert,
                       IMessageBox& message_box, Options options)
    : program_dir_(std::move(program_dir)),
      settings_(settings),
      alert_(alert),
      message_box_(message_box),
      start_wait_(options.start_wait),
      notice_(options.notice),
      error_line_(options.error_line ? std::move(options.error_line) : WriteErrorLine),
      texts_(std::move(options.texts)),
      random_(options.seed ? options.seed() : ClockSeed()),
      dx_audio_out1_(options.device ? options.device : SoundDeviceFromEnvironment()) {
  // No loop, so each run ends after its file, and that end is what drives the next track through
  // DXAudioOut1Done.
  mp3_in1_.SetLoop(false);
  mp3_in1_.SetEndSample(-1);
  mp3_in1_.SetHighPrecision(false);
  mp3_in1_.SetOutputChannels(TChannelsNumber::cnMonoOrStereo);
  dx_audio_out1_.SetInput(&mp3_in1_);
  dx_audio_out1_.SetDeviceNumber(0);
  dx_audio_out1_.SetFramesInBuffer(TDXAudioOut::kDefaultFramesInBuffer);
  dx_audio_out1_.SetPollingInterval(TDXAudioOut::kDefaultPollingInterval);
  dx_audio_out1_.SetPrefetchData(true);
  // The callback captures this, which is why the destructor clears it.
  dx_audio_out1_.SetOnDone([this](TAuOutput*) { DXAudioOut1Done(); });
}

TRadioCore::TRadioCore(std::string program_dir, const TSettingsFiles& settings, IAlertPopup& alert,
                       IMessageBox& message_box)
    : TRadioCore(std::move(program_dir), settings, alert, message_box, Options{}) {}

TRadioCore::~TRadioCore() {
  // Cleared first, so a run that ends while the members are torn down cannot reach DXAudioOut1Done
  // on this object.
  dx_audio_out1_.SetOnDone({});
}

void TRadioCore::SelectStation(std::string_view code) {
  if (stopped_by_failure_) {
    // Any station, the current one too, is the listener's wish to hear music again.
    current_station_ = code;
    RetryAfterFailure();
    return;
  }
  // Choosing the station that already plays keeps the current track.
  if (current_station_ == code) return;
  current_station_ = code;
  // A new station starts a fresh count of silent runs toward kMaxSilentRuns.
  silent_runs_ = 0;
  PlayRandomTrack();
}

void TRadioCore::PlayRandomTrack() {
  std::optional<TListFile> list;
  // Only a code listed in kStationTestOrder finds its list; any other code leaves list empty and
  // ends in the nothing-to-play log.
  for (const std::string_view code : kStationTestOrder) {
    if (code != current_station_) continue;
    const StationInfo& station = *FindStation(code);
    list = TListFile::Read(ListFilePath(program_dir_, station.list_file));
    // An unreadable list is logged with the station's word, then logged again below as nothing to
    // play.
    if (!list) settings_.LogError(std::string(radio_texts::kMissingList).append(station.log_word));
    break;
  }
  const std::size_t count = list ? list->Count() : 0;
  if (count == 0) {
    settings_.LogError(radio_texts::kNothingToPlay);
    return;
  }
  const std::string path = list->Entry(DrawIndex(count, random_));
  // A listed file that is gone is only logged: a run that is playing goes on, and after a finished
  // run nothing new starts.
  if (!FileExists(path)) {
    settings_.LogError(std::string(radio_texts::kFileMissingBefore)
                           .append(QuotedPath(path))
                           .append(radio_texts::kFileMissingAfter));
    return;
  }
  StartFile(path);

  std::string artist;
  std::string track;
  // A run with unreadable tags has started and ends by itself if the file is unusable;
  // the listener needs no box for it.
  if (!ReadNowPlaying(path, &artist, &track) || artist.empty()) return;
  // Tags are read after StartFile because ReadNowPlaying reads them from mp3_in1_, which holds
  // path only from then on.
  alert_.SetText(NowPlayingMarkup(current_station_, artist, track));
  alert_.Show();
}

bool TRadioCore::ReadNowPlaying(const std::string& path, std::string* artist, std::string* track) {
  try {
    // Reads the tags of whatever file mp3_in1_ holds; path only names it in the log. The track
    // name is converted from CP1251, and the artist is used as read.
    TId3v2Tags& tags = mp3_in1_.Id3v2Tags();
    *artist = tags.Artist();
    *track = Cp1251ToUtf8(tags.Track());
  } catch (const Exception&) {
    settings_.LogError(log_texts::UnreadableFile(path));
    return false;
  }
  return true;
}

void TRadioCore::StartFile(const std::string& path) {
  const bool was_running = dx_audio_out1_.Busy();
  dx_audio_out1_.Stop(true);
  std::this_thread::sleep_for(start_wait_);
  mp3_in1_.SetFileName(path);
  // During Skip, a run that was playing is stopped by this call. One done notice is counted, so
  // DXAudioOut1Done drops it instead of drawing yet another track.
  if (skipping_ && was_running) ++done_notices_to_skip_;
  paused_ = false;
  dx_audio_out1_.Run();
  ++starts_;
  Changed();
}

void TRadioCore::StartJingle() {
  // The jingle's file name comes from the configuration and is looked up in the templates folder
  // under program_dir_.
  StartFile(program_dir_ + std::string(radio_texts::kTemplatesFolder) +
            settings_.ReadConfigValue(settings::kStartJingle));
}

void TRadioCore::DXAudioOut1Done() {
  if (done_notices_to_skip_ > 0) {
    --done_notices_to_skip_;
    return;
  }
  // Stopped: notices of runs that ended meanwhile wait for the listener as well.
  if (stopped_by_failure_) return;
  const TRunOutcome outcome = dx_audio_out1_.LastRun();
  switch (outcome.kind) {
    case TRunOutcome::Kind::kDeviceFailed: {
      // Without any device there is no name to give, only the library's reason.
      const std::string named =
          outcome.device.empty() ? outcome.reason : outcome.device + ": " + outcome.reason;
      const std::string quoted = outcome.device.empty() ? "" : "\"" + outcome.device + "\" ";
      StopAfterFailure(std::string(radio_texts::kDeviceFailedLog) + named,
                       "sound device " + quoted + "failed: " + outcome.reason +
                           "; playback stopped until the next play command",
                       texts_.device_failed_notice + "\n\r" + named);
      return;
    }
    case TRunOutcome::Kind::kNothingPlayed:
      // Counts consecutive runs without sound. At kMaxSilentRuns the core stops rather than keep
      // drawing from a list of files that give no sound.
      if (++silent_runs_ >= kMaxSilentRuns) {
        const std::string count = std::to_string(silent_runs_);
        StopAfterFailure(
            std::string(radio_texts::kSilentRunsLogBefore) + count +
                std::string(radio_texts::kSilentRunsLogAfter),
            count + " tracks in a row played no sound (the last: " + QuotedPath(CurrentFile()) +
                "); playback stopped until the next play command",
            texts_.silent_runs_notice_before + count + texts_.silent_runs_notice_after);
        return;
      }
      break;
    case TRunOutcome::Kind::kPlayed:
      silent_runs_ = 0;
      break;
    case TRunOutcome::Kind::kNone:
      break;
  }
  // Changed runs even when PlayRandomTrack started nothing, so watchers still learn that the last
  // run ended.
  PlayRandomTrack();
  Changed();
}

void TRadioCore::StopAfterFailure(const std::string& log, const std::string& line,
                                  const std::string& notice) {
  stopped_by_failure_ = true;
  silent_runs_ = 0;
  paused_ = false;
  // With resume_offered_ set and paused_ cleared, watchers see a stopped radio that offers play,
  // and the next play command reaches RetryAfterFailure.
  resume_offered_ = true;
  Changed();
  error_line_(line);
  if (notice_ != nullptr)
    notice_->Notify(MessageKind::kError, notice + "\n\r" + texts_.try_again_notice);
  // A library's words may hold line breaks; the profile layer writes them as blanks.
  settings_.LogError(log);
}

bool TRadioCore::RetryAfterFailure() {
  // A false result tells PauseOrPlay and Skip to do their own work.
  if (!stopped_by_failure_) return false;
  stopped_by_failure_ = false;
  silent_runs_ = 0;
  resume_offered_ = false;
  PlayRandomTrack();
  Changed();
  return true;
}

void TRadioCore::PauseOrPlay() {
  if (RetryAfterFailure()) return;
  if (!resume_offered_) {
    dx_audio_out1_.Pause();
    resume_offered_ = true;
    // paused_ is set only when the output still counts as busy, so pausing with nothing running
    // leaves State at kStopped.
    paused_ = dx_audio_out1_.Busy();
  } else {
    dx_audio_out1_.Resume();
    resume_offered_ = false;
    paused_ = false;
  }
  Changed();
}

void TRadioCore::ShowNowPlaying() {
  std::string artist;
  std::string track;
  // A file that went away or cannot be read any more is logged as a track start logs
  // it; the radio plays on and no box interrupts the listener.
  if (!ReadNowPlaying(CurrentFile(), &artist, &track)) return;
  if (artist.empty()) {
    alert_.SetText(texts_.no_tags);
  } else {
    alert_.SetText(NowPlayingMarkup(current_station_, artist, track));
  }
  alert_.Show();
}

void TRadioCore::VoteFor() {
  Vote(true);
}
void TRadioCore::VoteAgainst() {
  Vote(false);
}

void TRadioCore::Vote(bool for_it) {
  // Empty before any file has started; then no vote is recorded, but the box still shows.
  const std::string path = mp3_in1_.FileName();
  if (!path.empty()) {
    if (for_it) {
      settings_.VoteFor(path);
    } else {
      settings_.VoteAgainst(path);
    }
  }
  MessageBoxRequest request;
  request.text = texts_.vote_counted;
  request.kind = MessageKind::kInformation;
  request.buttons = MessageButtons::kOkCancel;
  request.caption = texts_.vote_caption;
  request.picture = for_it ? texts_.vote_for_picture : texts_.vote_against_picture;
  message_box_.Show(request);
}

void TRadioCore::Skip() {
  if (RetryAfterFailure()) return;
  silent_runs_ = 0;
  skipping_ = true;
  try {
    PlayRandomTrack();
  } catch (...) {
    // skipping_ is reset on every way out, so a later StartFile outside Skip never adds notices to
    // drop.
    skipping_ = false;
    throw;
  }
  skipping_ = false;
}

TRadioCore::PlayState TRadioCore::State() const {
  // Not busy means stopped, whatever paused_ says.
  if (!dx_audio_out1_.Busy()) return PlayState::kStopped;
  return paused_ ? PlayState::kPaused : PlayState::kPlaying;
}

int TRadioCore::AddOnChanged(std::function<void()> handler) {
  on_changed_.emplace_back(next_handler_id_, std::move(handler));
  // Ids grow by one with each call, and the id returned is the one stored with the handler.
  return next_handler_id_++;
}

void TRadioCore::RemoveOnChanged(int id) {
  // An unknown id removes nothing.
  std::erase_if(on_changed_, [id](const auto& entry) { return entry.first == id; });
}

void TRadioCore::Changed() {
  // A copy: a handler may add or remove handlers.
  const auto handlers = on_changed_;
  // A handler removed by an earlier handler still runs in this round; one added runs from the next
  // Changed.
  for (const auto& [id, handler] : handlers) handler();
}

}  // namespace kalvira
