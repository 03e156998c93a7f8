#include "desktop/show_requests.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/single_instance.h"

namespace kalvira::desktop {

TShowRequests::TShowRequests(const TInstanceLock& lock, std::function<void()> show,
                             std::string* error, QObject* parent)
    : QObject(parent), show_(std::move(show)), fd_(ListenForShowRequests(lock, error)) {
  if (fd_ < 0) return;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
}

TShowRequests::~TShowRequests() {
  delete notifier_;
  if (fd_ >= 0) ::close(fd_);
}

void TShowRequests::Accept() {
  for (;;) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      if (errno == EINTR) continue;
      return;  // none left (EAGAIN), or one that gave up before it was taken
    }
    if (show_) show_();
    // A fresh socket's buffer takes the few bytes at once; a second start that has gone
    // already only makes the write fail, which changes nothing here.
    (void)::send(client, kShowAnswer.data(), kShowAnswer.size(), MSG_NOSIGNAL);
    ::close(client);
  }
}

}  // namespace kalvira::desktop
