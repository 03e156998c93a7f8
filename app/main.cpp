// Kalvira's main routine: the application with its title, the core (the settings, the
// radio, the scan, the service database), the nine windows created once in their fixed
// order with the main window first, the desktop's media controls over the radio, and the
// message loop. The core and the windows live until the process ends; the windows are
// only shown and hidden.
#include <QDBusConnection>
#include <cstdio>
#include <string>

#include "app/error_report.h"
#include "app/kalvira_application.h"
#include "app/kalvira_core.h"
#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "app/program_exit.h"
#include "app/program_windows.h"
#include "desktop/desktop_entry.h"
#include "desktop/mpris_service.h"
#include "desktop/radio_media_controls.h"
#include "desktop/show_requests.h"
#include "platform/program_dir.h"
#include "platform/single_instance.h"
#include "ui/fonts.h"
#include "ui/image_list.h"

int main(int argc, char** argv) {
  // Ctrl+C and a desktop logging out end the radio as its close button does.
  kalvira::InstallExitSignals();
  // The program folder is the current folder, seeded first for an installed program.
  if (std::string error; !kalvira::EnterProgramDir(&error))
    std::fprintf(stderr, "kalvira: %s\n", error.c_str());
  // One radio per program folder: a second start shows the running radio's window and ends.
  kalvira::TInstanceLock instance(kalvira::ProgramDir());
  if (instance.GetState() == kalvira::TInstanceLock::State::kHeldElsewhere)
    return kalvira::HandOverToRunningRadio(instance.Dir());
  if (instance.GetState() == kalvira::TInstanceLock::State::kUnavailable)
    std::fprintf(stderr, "kalvira: %s\n", instance.Error().c_str());
  kalvira::TKalviraApplication::ChoosePlatform();
  kalvira::TKalviraApplication app(argc, argv);
  app.setApplicationDisplayName(QString::fromUtf8(kalvira::main_texts::kApplicationTitle.data()));
  app.setWindowIcon(kalvira::ui::ProgramIcon());
  kalvira::ui::UseProgramFont();

  kalvira::TKalviraCore core({});
  kalvira::SetErrorReportBox(&core.MessageBox());
  kalvira::TfrmKalviraMain frmKalviraMain(core);
  kalvira::TProgramWindowSet windows(core, frmKalviraMain);
  // Media keys and the desktop's media controls; nothing without a session bus. Raise is
  // the tray's restore, Quit the close button's immediate end.
  kalvira::desktop::TRadioMediaControls media_controls(
      core.Radio(), {.raise = [&] { frmKalviraMain.RestoreFromTray(); },
                     .quit = [&] { core.Terminate(0); },
                     .report = &kalvira::ReportError});
  kalvira::desktop::TMprisService mpris(media_controls, kalvira::desktop::kDesktopEntryId);
  mpris.Register(QDBusConnection::sessionBus());
  std::string show_error;
  kalvira::desktop::TShowRequests show_requests(
      instance, kalvira::Guarded([&] { frmKalviraMain.RestoreFromTray(); }), &show_error);
  if (instance.GetState() == kalvira::TInstanceLock::State::kHeld && !show_requests.Listening())
    std::fprintf(stderr, "kalvira: %s\n", show_error.c_str());
  frmKalviraMain.Start();
  const int code = app.exec();
  kalvira::SetErrorReportBox(nullptr);
  return code;
}
