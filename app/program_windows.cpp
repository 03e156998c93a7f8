/*
 * Builds the window set: frmFilename shows the given file provider's answer, or the radio's
 * current file when none is given, then the pointers of all windows, the online five added through
 * AddTo, go to the main window and the scan view.
 */
#include "app/program_windows.h"

#include <utility>

#include "app/error_report.h"

namespace kalvira {

TProgramWindowSet::TProgramWindowSet(TKalviraCore& core, TfrmKalviraMain& main,
                                     std::function<std::string()> current_file)
    : frmFilename(
          core.Shell(),
          current_file ? std::move(current_file) : [&core] { return core.Radio().CurrentFile(); },
          &ReportError),
      online(core, core.Beeper()) {
  TProgramWindows windows;
  windows.frmSearchDialog = &frmSearchDialog;
  windows.frmMP3ID3TagByGenreGenerateList = &frmMP3ID3TagByGenreGenerateList;
  windows.frmFilename = &frmFilename;
  online.AddTo(windows);
  main.AttachWindows(windows);
  core.ScanWindows().SetWindows(&frmSearchDialog, &frmMP3ID3TagByGenreGenerateList);
}

}  // namespace kalvira
