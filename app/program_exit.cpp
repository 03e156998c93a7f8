/*
 * Ends the process at once from any thread, and turns SIGINT and SIGTERM into the same end: the
 * handler writes one byte to a pipe, and a detached thread blocked on that pipe calls
 * ExitProgramNow(0), which finishes the sound recordings, flushes stdout and stderr and calls
 * _Exit.
 */
#include "app/program_exit.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "audio/sound_device.h"

namespace kalvira {
namespace {

int g_signal_pipe[2] = {-1, -1};

// Only async-signal-safe work here: one write, errno kept for the interrupted code.
void OnExitSignal(int /*signal*/) {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

void WaitForExitSignal() {
  pthread_setname_np(pthread_self(), "kalvira-signals");
  char byte = 0;
  // Only EINTR retries; a byte, end of file or any other read error all lead to the exit.
  while (::read(g_signal_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ExitProgramNow(0);
}

}  // namespace

void ExitProgramNow(int code) {
  FinishSoundRecordings();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

void InstallExitSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Without the pipe no thread starts and no handler is installed, so both signals keep their
    // default action.
    if (::pipe2(g_signal_pipe, O_CLOEXEC) != 0) {
      std::perror("kalvira: no pipe for the exit signals");
      return;
    }
    std::thread(WaitForExitSignal).detach();
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
  });
}

}  // namespace kalvira
