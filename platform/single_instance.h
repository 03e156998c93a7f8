// One radio per program folder. The running program holds an exclusive lock on
// kalvira.lock in its folder for as long as it lives; a second start finds the lock taken
// and, instead of playing over the first radio and writing the same files, asks the holder
// to show its window through kalvira.sock, a local socket beside the lock, and ends.
// Neither needs a session bus.
//
//   TInstanceLock            the lock; the kernel drops it when the process ends, however it
//                            ends, so a crash leaves nothing stale behind
//   ListenForShowRequests    the holder's socket (the caller watches it for connections)
//   AskHolderToShow          the second start's request, answered by kShowAnswer
//
// The protocol is the connection itself: whoever connects asks for the window, and the
// holder writes kShowAnswer once it has shown it, then closes. Only the folder's owner can
// reach the socket (it lives in the program folder and is made 0600).
//
// Threads: any thread; none of this keeps shared state. Descriptors are close-on-exec, so
// a program started from the radio (a browser, a file manager) never keeps the lock.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace kalvira {

inline constexpr std::string_view kInstanceLockName = "kalvira.lock";
inline constexpr std::string_view kInstanceSocketName = "kalvira.sock";
inline constexpr std::string_view kShowAnswer = "shown\n";

class TInstanceLock {
 public:
  enum class State {
    kHeld,           // this process is the folder's radio
    kHeldElsewhere,  // another process is
    kUnavailable,    // the lock file cannot be made (see Error); nothing is held
  };

  // Tries once, without waiting, to take the lock of `dir` (the program folder, with or
  // without a trailing "/").
  explicit TInstanceLock(const std::string& dir);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  State GetState() const { return state_; }
  const std::string& Dir() const { return dir_; }
  // Why the lock is unavailable; empty otherwise.
  const std::string& Error() const { return error_; }

 private:
  std::string dir_;  // with a trailing "/"
  State state_ = State::kUnavailable;
  std::string error_;
  int fd_ = -1;
};

// REQUIRES: `lock` is held. A listening, non-blocking socket for show requests, made afresh
// (a socket file left by a radio that crashed is replaced). Returns the descriptor, which
// the caller owns, or -1 with `error` set.
int ListenForShowRequests(const TInstanceLock& lock, std::string* error);

// The second start: connects to the holder's socket in `dir` and waits for kShowAnswer.
// The holder may still be starting (its socket not yet listening), so a refused
// connection is tried again until `deadline` has passed. True when the holder answered;
// false with `error` (the last failure) otherwise.
bool AskHolderToShow(const std::string& dir, std::chrono::milliseconds deadline,
                     std::string* error);

// The whole of a second start: asks the radio of `dir` to show its window, says on standard
// error what became of it and returns the exit code: 0 when the running radio answered,
// 1 when it did not within kHandOverDeadline (it plays on; nothing was started).
inline constexpr std::chrono::seconds kHandOverDeadline{10};
int HandOverToRunningRadio(const std::string& dir);

}  // namespace kalvira
