/*
 * Answers the media-control interface from the radio core: state, track number and track details
 * are read from the core on each call; pause and skip go to the core, raise and quit to the
 * owner's callbacks, each through Guarded. The core's change notice reaches whichever handler
 * SetOnChanged last set.
 */
#include "desktop/radio_media_controls.h"

#include <utility>

#include "radio/radio_core.h"

namespace kalvira::desktop {

TRadioMediaControls::TRadioMediaControls(TRadioCore& radio, Callbacks callbacks)
    : radio_(radio), callbacks_(std::move(callbacks)) {
  // The lambda reads on_changed_ only when called, so a handler set later still receives changes;
  // the returned id is kept so the destructor can unregister this lambda, which captures this.
  radio_handler_ = radio_.AddOnChanged([this] {
    if (on_changed_) on_changed_();
  });
}

TRadioMediaControls::~TRadioMediaControls() {
  radio_.RemoveOnChanged(radio_handler_);
}

MediaState TRadioMediaControls::State() const {
  switch (radio_.State()) {
    case TRadioCore::PlayState::kPlaying:
      return MediaState::kPlaying;
    case TRadioCore::PlayState::kPaused:
      return MediaState::kPaused;
    case TRadioCore::PlayState::kStopped:
      // kStopped, and any value outside the three cases, ends as kStopped.
      break;
  }
  return MediaState::kStopped;
}

std::uint64_t TRadioMediaControls::TrackNumber() const {
  return radio_.Starts();
}

// Reading the tag record opens the file when the chain has closed it; a file that cannot
// be read leaves only its path and the station.
TrackInfo TRadioMediaControls::CurrentTrack() {
  TrackInfo track;
  track.number = radio_.Starts();
  track.path = radio_.CurrentFile();
  track.station = radio_.CurrentStation();
  // An empty path or one ending in '/' counts as no file: the path is cleared and only the number
  // and station remain.
  if (track.path.empty() || track.path.back() == '/') {
    track.path.clear();
    return track;
  }
  try {
    TId3v2Tags& tags = radio_.MP3In1().Id3v2Tags();
    track.title = tags.Title();
    track.artist = tags.Artist();
    track.album = tags.Album();
    track.genre = tags.Genre();
    // Centiseconds times 10000 give microseconds: 18000 cs become 180000000 µs.
    track.length_us = static_cast<std::int64_t>(radio_.MP3In1().DurationCs()) * 10000;
  } catch (const std::exception&) {
    // Nothing more is known of this file.
  }
  return track;
}

void TRadioMediaControls::PressPauseButton() {
  Guarded([this] { radio_.PauseOrPlay(); });
}

bool TRadioMediaControls::PauseButtonResumes() const {
  return radio_.PauseButtonResumes();
}

void TRadioMediaControls::Skip() {
  Guarded([this] { radio_.Skip(); });
}

void TRadioMediaControls::Raise() {
  Guarded([this] {
    if (callbacks_.raise) callbacks_.raise();
  });
}

void TRadioMediaControls::Quit() {
  Guarded([this] {
    if (callbacks_.quit) callbacks_.quit();
  });
}

void TRadioMediaControls::SetOnChanged(std::function<void()> handler) {
  on_changed_ = std::move(handler);
}

void TRadioMediaControls::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    // Without a report callback the exception is rethrown unchanged.
    if (!callbacks_.report) throw;
    callbacks_.report(std::current_exception());
  }
}

}  // namespace kalvira::desktop
