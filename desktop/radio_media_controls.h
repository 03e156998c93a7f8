// TRadioMediaControls: the radio as a desktop media control sees it (media_controls.h),
// answered by the radio core itself: its state and current file, the pause button's
// command and a skip; raising the window and quitting are the callbacks of whoever owns
// the window and the process. A media key therefore does what the window's button does,
// and the window, which draws its pause caption from the radio's state, follows. Errors
// of a command go to `report`, as a click's go to the general error report.
//
// Ownership: refers to the radio, which must outlive it. Threads: the user-interface
// thread only.
#pragma once

#include <exception>
#include <functional>

#include "desktop/media_controls.h"

namespace kalvira {
class TRadioCore;
}

namespace kalvira::desktop {

class TRadioMediaControls : public IMediaControls {
 public:
  struct Callbacks {
    std::function<void()> raise;  // shows the window, from the tray too
    std::function<void()> quit;   // what the close button does: the process ends
    // Receives what a command raised; it is rethrown when empty.
    std::function<void(std::exception_ptr)> report;
  };

  TRadioMediaControls(TRadioCore& radio, Callbacks callbacks);
  ~TRadioMediaControls() override;
  TRadioMediaControls(const TRadioMediaControls&) = delete;
  TRadioMediaControls& operator=(const TRadioMediaControls&) = delete;

  MediaState State() const override;
  TrackInfo CurrentTrack() override;
  std::uint64_t TrackNumber() const override;
  void PressPauseButton() override;
  bool PauseButtonResumes() const override;
  void Skip() override;
  void Raise() override;
  void Quit() override;
  void SetOnChanged(std::function<void()> handler) override;

 private:
  // Runs `command`; whatever it raises goes to the report.
  void Guarded(const std::function<void()>& command);

  TRadioCore& radio_;
  const Callbacks callbacks_;
  std::function<void()> on_changed_;
  int radio_handler_ = -1;
};

}  // namespace kalvira::desktop
