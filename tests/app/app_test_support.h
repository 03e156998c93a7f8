// The application object of the main window's tests: the program's own (the general
// error report, the engine's synchronized calls on this thread), on Qt's offscreen
// platform unless the environment names another; the core and main window under test;
// the window's widgets found by their names; and (qt_wait.h) a wait that keeps the event
// loop running. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QMenu>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "app/kalvira_application.h"
#include "app/kalvira_core.h"
#include "app/main_window.h"
#include "audio/sound_device.h"
#include "tests/radio/radio_fixture.h"
#include "tests/support/qt_wait.h"
#include "tests/support/test_support.h"
#include "ui_main_window.h"

namespace kalvira::testing {

inline TKalviraApplication& AppForTests() {
  static int argc = 1;
  static char name[] = "kalvira-app-test";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static TKalviraApplication* app = new TKalviraApplication(argc, argv);
  return *app;
}

// A core over `folder` that records to out.wav there, answers its shell and boxes with
// the recorders and collects exit codes instead of ending the process. Its first-run
// scan searches nothing, so a test never walks the machine.
inline TKalviraCore::Options TestCoreOptions(const ProgramFolder& folder, RecordingShell& shell,
                                             RecordingMessageBox& box,
                                             std::vector<int>& exit_codes) {
  TKalviraCore::Options options;
  options.program_dir = folder.Dir();
  options.device = MakeWavFileSoundDevice(folder.File("out.wav"));
  options.shell = &shell;
  options.message_box = &box;
  options.terminate = [&exit_codes](int code) { exit_codes.push_back(code); };
  options.drives = std::vector<TDrive>{};
  return options;
}

// A core and its main window, made as the program makes them; the window goes first.
struct TestMainWindow {
  TestMainWindow() = default;
  TestMainWindow(TestMainWindow&&) = default;
  TestMainWindow& operator=(TestMainWindow&& other) noexcept {
    Reset();
    core = std::move(other.core);
    window = std::move(other.window);
    return *this;
  }
  ~TestMainWindow() { Reset(); }
  void Reset() {
    window.reset();
    core.reset();
  }

  TfrmKalviraMain* operator->() const { return window.get(); }
  TfrmKalviraMain& operator*() const { return *window; }
  TfrmKalviraMain* get() const { return window.get(); }

  std::unique_ptr<TKalviraCore> core;
  std::unique_ptr<TfrmKalviraMain> window;
};

// The desktop has a tray unless `tray` says otherwise (the offscreen platform has none;
// tests of a desktop without one say so).
inline TestMainWindow MakeTestMainWindow(TKalviraCore::Options options, bool tray = true) {
  TestMainWindow made;
  made.core = std::make_unique<TKalviraCore>(std::move(options));
  TfrmKalviraMain::Options window_options;
  window_options.tray_available = [tray] { return tray; };
  made.window = std::make_unique<TfrmKalviraMain>(*made.core, std::move(window_options));
  return made;
}

// The main window's widgets as its layout names them, found in the window, which hands
// its form to no one. A widget that is not there fails the test.
inline Ui::TfrmKalviraMain FormOf(QWidget& window) {
  Ui::TfrmKalviraMain form{};
  const auto find = [&window](auto*& member, const char* name) {
    using Widget = std::remove_reference_t<decltype(*member)>;
    member = window.findChild<Widget*>(name);
    if (member == nullptr) ADD_FAILURE() << "the main window has no " << name;
  };
  find(form.gpbIdent, "gpbIdent");
  find(form.bkgImage, "bkgImage");
  find(form.lblMessage, "lblMessage");
  find(form.Label1, "Label1");
  find(form.pnlToolBar, "pnlToolBar");
  find(form.spSkinMenuButton1, "spSkinMenuButton1");
  find(form.btnPauseOrPlay, "btnPauseOrPlay");
  find(form.spSkinButton1, "spSkinButton1");
  find(form.spSkinButton2, "spSkinButton2");
  find(form.btnMessageSend, "btnMessageSend");
  find(form.btnManagers, "btnManagers");
  find(form.spSkinButton4, "spSkinButton4");
  find(form.spSkinMenuButton2, "spSkinMenuButton2");
  find(form.spSkinButton3, "spSkinButton3");
  return form;
}

// The station menu (spSkinPopupMenu1) and the vote menu (spSkinPopupMenu2), as their
// buttons open them.
inline QMenu& StationMenu(QWidget& window) {
  return *FormOf(window).spSkinMenuButton1->menu();
}
inline QMenu& VoteMenu(QWidget& window) {
  return *FormOf(window).spSkinMenuButton2->menu();
}

}  // namespace kalvira::testing
