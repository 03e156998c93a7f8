// TKalviraCore, the program's long-lived parts, built once in main() before any window:
// the settings files, the radio core with its music chain, the music scan with its
// progress windows' view, the service database, and the desktop services they report
// through (the message box, the alert pop-up, the notice, the shell, the bell, the end
// of the process). main() hands each window, the media controls and the screenshot tool
// what it needs of these through their constructors; nothing fetches them from a window.
//
// Life: from the program's start to its end; it outlives every window. The main window,
// once it exists, is where the boxes of its own commands open, where the notice stands
// and what the alert keeps clear of (PlaceBy).
//
// Threads: the user-interface thread only. A malformed KALVIRA_SERVICE found while the
// core is built goes to the general error report; every statement then fails and is
// handled as such.
#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/service_database.h"
#include "platform/desktop_services.h"
#include "radio/radio_core.h"
#include "scan/music_scan.h"
#include "settings/settings_files.h"
#include "ui/alert_window.h"
#include "ui/forms/scan_windows.h"
#include "ui/message_box.h"
#include "ui/notice_box.h"

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace kalvira {

class SoundDevice;

class TKalviraCore {
 public:
  struct Options {
    std::string program_dir;              // ProgramDir() when empty
    std::shared_ptr<SoundDevice> device;  // KALVIRA_AUDIO_OUT's choice when empty
    IShell* shell = nullptr;              // the desktop's when null
    IMessageBox* message_box = nullptr;   // msgDialogFull, the skinned box, when null
    // Tells the listener the radio stopped after a failure; a notice box above the main
    // window when null.
    INotice* notice = nullptr;
    IBeeper* beeper = nullptr;           // the desktop's bell when null
    std::function<void(int)> terminate;  // ends the process at once; ExitProgramNow when empty
    std::chrono::milliseconds start_wait{300};
    // The drives the music scan searches; SystemDrives() (KALVIRA_DRIVES or the mount
    // table) when empty.
    std::optional<std::vector<TDrive>> drives;
  };

  explicit TKalviraCore(Options options);
  ~TKalviraCore();
  TKalviraCore(const TKalviraCore&) = delete;
  TKalviraCore& operator=(const TKalviraCore&) = delete;

  // The boxes of the main window's own commands open over `main_window`, the notice
  // stands above it and the alert never covers it; null (before the window exists or
  // after it is gone): the screen. `main_window` must outlive its use here.
  void PlaceBy(QWidget* main_window);

  const std::string& ProgramDir() const { return program_dir_; }
  const TSettingsFiles& Settings() const { return settings_; }
  TRadioCore& Radio() { return *radio_; }
  TMusicScan& Scan() { return *scan_; }
  // The scan's two windows, attached once they exist.
  TScanWindows& ScanWindows() { return scan_windows_; }
  // dbfncn with dfqup and dnvjhe, configured when the core is built.
  TServiceDatabase& Service() { return service_; }
  IShell& Shell() { return *shell_; }
  IMessageBox& MessageBox() { return *message_box_; }
  ui::TAlertWindow& Alert() { return alert_; }
  IBeeper& Beeper() { return *beeper_; }
  // Ends the process at once with `code` (ExitProgramNow, or the options' terminate).
  void Terminate(int code) const { terminate_(code); }

 private:
  const std::string program_dir_;
  const TSettingsFiles settings_;
  std::unique_ptr<IShell> own_shell_;
  IShell* const shell_;
  ui::TSkinnedMessageBox msgDialogFull_;
  IMessageBox* const message_box_;
  std::unique_ptr<IBeeper> own_beeper_;
  IBeeper* const beeper_;
  ui::TAlertWindow alert_;
  std::unique_ptr<ui::TNoticeBox> own_notice_;
  const std::function<void(int)> terminate_;
  TScanWindows scan_windows_;
  std::unique_ptr<TRadioCore> radio_;
  std::unique_ptr<TMusicScan> scan_;
  TServiceDatabase service_;
};

}  // namespace kalvira
