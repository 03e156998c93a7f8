// How the program ends at once: the close button, the update check and the signals of a
// desktop logging out or of Ctrl+C all end the process on the spot, exit code given,
// without stopping playback or closing windows; only what would otherwise be lost is
// saved first (a WAV recording's last sound and its header).
//
// Threads: ExitProgramNow from any thread. InstallExitSignals once, from main, before
// the application starts; its handlers do nothing but write one byte to a pipe, and a
// thread of its own ("kalvira-signals") waits on that pipe, so the end comes promptly
// even while the window thread is busy (the start wait, a statement waiting for the
// server).
#pragma once

namespace kalvira {

// Brings the WAV recordings up to date, then ends the process with `code` at once.
[[noreturn]] void ExitProgramNow(int code);

// SIGINT and SIGTERM end the program as the close button does, with exit code 0.
void InstallExitSignals();

}  // namespace kalvira
