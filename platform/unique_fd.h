// UniqueFd: one open file descriptor, closed when it goes out of scope, so every way out
// of a function that opened it closes it. Moves are not needed by its users; copies are
// refused.
//
// Threads: one object per thread, as a plain descriptor is used.
#pragma once

#include <unistd.h>

namespace kalvira {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  // Gives the descriptor up to the caller, who closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the held descriptor (if any) and holds `fd`.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and reports whether the close succeeded (a late write error shows here).
  bool Close() { return ::close(release()) == 0; }

 private:
  int fd_;
};

}  // namespace kalvira
