// TfrmKalviraMain, the main window: a small skinned tool window at the bottom-right
// corner with the background picture, the chat feed and the tool bar that carries every
// command. It owns its widgets, menus, the tray icon and the chat timer, and turns their
// events into calls of the core's radio, scan and service (app/kalvira_core.h): it wires,
// it does not decide. The pause button's caption follows the radio's state, whoever
// changed it (a click, the media keys, a stop after a failure).
//
// Life: created first of the program's windows (FormCreate), over the core, which must
// outlive it; AttachWindows hands it the other windows once they exist; Start runs the
// start sequence (FormShow) and shows it.
// It lives until the process ends; closing it only hides it to the tray, or, on a desktop
// without a tray, minimises it to the task bar, where it keeps its entry.
//
// Threads: the user-interface thread only. Every handler runs through Guarded, so an
// error it does not catch reaches the general error report (error_report.h).
#pragma once

#include <QMenu>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/kalvira_core.h"
#include "ui/skinned_form.h"
#include "ui/tray_icon.h"

namespace Ui {
class TfrmKalviraMain;
}

namespace kalvira {

class TfrmAddonsUtil;
class TfrmAuthorize;
class TfrmChat;
class TfrmFilename;
class TfrmSearchDialog;
class TfrmMP3ID3TagByGenreGenerateList;
class TfrmMessageSend;
class TfrmZamraStore;

// The program's other windows, created after the main window in the table's order.
struct TProgramWindows {
  TfrmSearchDialog* frmSearchDialog = nullptr;
  TfrmMP3ID3TagByGenreGenerateList* frmMP3ID3TagByGenreGenerateList = nullptr;
  TfrmFilename* frmFilename = nullptr;
  TfrmMessageSend* frmMessageSend = nullptr;
  TfrmZamraStore* frmZamraStore = nullptr;
  TfrmAuthorize* frmAuthorize = nullptr;
  TfrmAddonsUtil* frmAddonsUtil = nullptr;
  TfrmChat* frmChat = nullptr;
};

class TfrmKalviraMain : public ui::TSkinnedForm {
  Q_OBJECT

 public:
  struct Options {
    // Whether the desktop has a tray now; QSystemTrayIcon::isSystemTrayAvailable when empty.
    std::function<bool()> tray_available;
  };

  // FormCreate.
  explicit TfrmKalviraMain(TKalviraCore& core, Options options = {});
  ~TfrmKalviraMain() override;

  void AttachWindows(const TProgramWindows& windows);

  // FormShow, the start sequence, then the window is shown.
  void Start();

  // Back from the tray or the task bar (the tray icon's activation, the media controls'
  // Raise, a second start of the program). Nothing before the start sequence has shown
  // the window: it shows itself when the start ends.
  void RestoreFromTray();
  // FormClose and the minimise-to-tray button: hidden to the tray where the desktop has
  // one; otherwise minimised, with a task-bar entry to come back by. Playback goes on.
  void HideToTray();

  // One tick of the chat feed: both labels get the newest messages; a failure switches
  // the feed, the message button and the cabinet button off for the run.
  void FetchChatMessages();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void DockToWorkArea();
  void LoadProgramSkin();
  void LoadBackgroundLogo();
  void FormMouseEnter();
  void FormMouseLeave();
  void BuildMenus();
  void ConnectCommands();
  // A task-bar entry of its own (a normal window) or none (a tool window, reached through
  // the tray). Changing it while the window is shown hides it; the caller shows it again.
  void UseTaskBarEntry(bool entry);

  // The music scan: the start's and the search button's.
  void FirstRunScan();
  void SearchNewMusic();
  // The online services. CheckForProgramUpdate returns true when it ended the process.
  bool CheckForProgramUpdate();
  void StartOnlineChat();
  void lblMessageClick();
  void btnMessageSendClick();
  void btnManagersClick();

  void btnPauseOrPlayClick();
  // The pause button shows the radio's state (also when something else changed it).
  void ShowPauseCaption();
  void spSkinButton2Click();
  void spSkinButton3Click();
  void Label1Click();

  TKalviraCore& core_;
  TRadioCore& radio_;
  const TSettingsFiles& settings_;
  std::unique_ptr<Ui::TfrmKalviraMain> form_;
  ui::TTrayIcon tray_;
  QMenu station_menu_;  // spSkinPopupMenu1, also the tray icon's menu
  QMenu vote_menu_;     // spSkinPopupMenu2
  QTimer tmrOnlineChat_;
  TProgramWindows windows_;
  std::function<bool()> tray_available_;
  int radio_handler_ = -1;  // the pause caption's, on the radio's changes
  bool started_ = false;
  bool shown_ = false;  // by the end of the start sequence
};

}  // namespace kalvira
