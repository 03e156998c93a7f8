#include "platform/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/unique_fd.h"

namespace kalvira {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kRetryInterval{50};

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// The socket's address. A program folder may be deeper than an address holds (108 bytes);
// then the address goes through the folder's descriptor under /proc/self/fd, which
// `folder` keeps open for as long as the address is used.
bool SocketAddress(const std::string& dir, UniqueFd& folder, sockaddr_un* address,
                   std::string* error) {
  *address = {};
  address->sun_family = AF_UNIX;
  std::string path = dir + std::string(kInstanceSocketName);
  if (path.size() >= sizeof(address->sun_path)) {
    const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      *error = SystemError("cannot open " + dir);
      return false;
    }
    folder.reset(fd);
    path = "/proc/self/fd/" + std::to_string(fd) + "/" + std::string(kInstanceSocketName);
  }
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

TInstanceLock::TInstanceLock(const std::string& dir) : dir_(WithSlash(dir)) {
  const std::string path = dir_ + std::string(kInstanceLockName);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd_ < 0) {
    error_ = SystemError("cannot open " + path);
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::kHeld;
    return;
  }
  if (errno == EWOULDBLOCK) {
    state_ = State::kHeldElsewhere;
  } else {
    error_ = SystemError("cannot lock " + path);
  }
  ::close(fd_);
  fd_ = -1;
}

TInstanceLock::~TInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

int ListenForShowRequests(const TInstanceLock& lock, std::string* error) {
  if (lock.GetState() != TInstanceLock::State::kHeld) {
    *error = "the program folder is not locked by this process";
    return -1;
  }
  UniqueFd folder;
  sockaddr_un address;
  if (!SocketAddress(lock.Dir(), folder, &address, error)) return -1;
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) {
    *error = SystemError("cannot make a socket");
    return -1;
  }
  // Only the lock's holder gets here, so a socket file that exists is a dead radio's.
  ::unlink(address.sun_path);
  // The owner's alone (connecting takes write permission). Set after the bind, since the
  // process-wide umask must not change under the engine's threads.
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(address.sun_path, 0600) != 0 || ::listen(fd.get(), 8) != 0) {
    *error = SystemError("cannot listen on " + lock.Dir() + std::string(kInstanceSocketName));
    return -1;
  }
  return fd.release();
}

bool AskHolderToShow(const std::string& dir, std::chrono::milliseconds deadline,
                     std::string* error) {
  const auto until = Clock::now() + deadline;
  const std::string folder_path = WithSlash(dir);
  for (;;) {
    UniqueFd folder;
    sockaddr_un address;
    if (!SocketAddress(folder_path, folder, &address, error)) return false;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
      *error = SystemError("cannot make a socket");
      return false;
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      std::string answer;
      char buffer[16];
      while (answer.size() < kShowAnswer.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd waiting{fd.get(), POLLIN, 0};
        const int ready =
            ::poll(&waiting, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
          *error = "the running program did not answer";
          return false;
        }
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
      }
      if (answer == kShowAnswer) return true;
      *error = "the running program closed the connection without answering";
      return false;
    }
    // Not listening yet (still starting), or a socket file left by a radio that crashed
    // while the lock's holder has not made its own yet.
    if (errno != ECONNREFUSED && errno != ENOENT && errno != EAGAIN) {
      *error = SystemError("cannot reach the running program");
      return false;
    }
    *error = SystemError("cannot reach the running program");
    if (Clock::now() + kRetryInterval > until) return false;
    std::this_thread::sleep_for(kRetryInterval);
  }
}

int HandOverToRunningRadio(const std::string& dir) {
  std::string error;
  if (AskHolderToShow(dir, kHandOverDeadline, &error)) {
    std::fprintf(stderr, "kalvira: Kalvira already plays from %s; its window is shown\n",
                 dir.c_str());
    return 0;
  }
  std::fprintf(stderr,
               "kalvira: Kalvira already plays from %s, but its window could not be "
               "shown (%s)\n",
               dir.c_str(), error.c_str());
  return 1;
}

}  // namespace kalvira
