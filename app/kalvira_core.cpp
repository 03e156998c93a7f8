/*
 * Builds the program's long-lived parts once and lends them out by reference. Each service in
 * Options (shell, message box, beeper, notice, terminate) is used as given, or is replaced by a
 * default that the core creates and owns. The radio core and the music scan are built in the
 * constructor body from parts that are already complete. PlaceBy later gives the message box, the
 * notice and the alert their window.
 */
#include "app/kalvira_core.h"

#include <utility>

#include "app/error_report.h"
#include "app/main_window_texts.h"
#include "app/program_exit.h"
#include "platform/program_dir.h"
#include "ui/desktop_shell.h"
#include "ui/qt_beeper.h"

namespace kalvira {

// Members are built in declaration order, and that order matters. Each own_ member comes before
// the pointer it feeds, so get() is already valid when the pointer is set. An own_ member stays
// null whenever the option supplied that service.
TKalviraCore::TKalviraCore(Options options)
    : program_dir_(options.program_dir.empty() ? ::kalvira::ProgramDir() : options.program_dir),
      settings_(program_dir_),
      own_shell_(options.shell != nullptr ? nullptr : std::make_unique<ui::TDesktopShell>()),
      shell_(options.shell != nullptr ? options.shell : own_shell_.get()),
      message_box_(options.message_box != nullptr ? options.message_box : &msgDialogFull_),
      own_beeper_(options.beeper != nullptr ? nullptr : std::make_unique<ui::TQtBeeper>()),
      beeper_(options.beeper != nullptr ? options.beeper : own_beeper_.get()),
      own_notice_(options.notice != nullptr ? nullptr : std::make_unique<ui::TNoticeBox>(nullptr)),
      terminate_(options.terminate ? std::move(options.terminate)
                                   : [](int code) { ExitProgramNow(code); }) {
  TRadioCore::Options radio_options;
  radio_options.device = std::move(options.device);
  radio_options.start_wait = options.start_wait;
  // A notice the core builds itself starts with no owner. Only PlaceBy gives it one.
  radio_options.notice = options.notice != nullptr ? options.notice : own_notice_.get();
  radio_options.texts = main_texts::RadioTexts();
  // Both radio_ and scan_ are declared after everything they borrow. Members are destroyed in
  // reverse order, so both go before those parts do.
  radio_ = std::make_unique<TRadioCore>(program_dir_, settings_, alert_, *message_box_,
                                        std::move(radio_options));
  TMusicScan::Options scan_options;
  scan_options.drives = std::move(options.drives);
  scan_ = std::make_unique<TMusicScan>(program_dir_, settings_, *beeper_, *message_box_,
                                       scan_windows_, std::move(scan_options));
  // The service connection's settings, before any window exists.
  Guarded([this] { service_.Configure(); })();
}

TKalviraCore::~TKalviraCore() = default;

// Only the core's own notice is placed here. A notice passed in through Options keeps the
// placement it already has.
void TKalviraCore::PlaceBy(QWidget* main_window) {
  msgDialogFull_.SetOwner(main_window);
  if (own_notice_) own_notice_->SetOwner(main_window);
  // The pop-up never covers the tool bar: the close button stays within reach.
  alert_.KeepClearOf(main_window);
}

}  // namespace kalvira
