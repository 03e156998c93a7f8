// TShowRequests: the running radio's side of platform/single_instance.h. It watches the
// program folder's socket and, for every second start that connects, shows the window
// (the callback) and answers, so the second start can end knowing the listener sees the
// radio that plays.
//
// Ownership: owns the listening socket. Threads: the user-interface thread only; the
// callback runs there, from the event loop (also from the music scan's pumping).
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QSocketNotifier;

namespace kalvira {
class TInstanceLock;
}

namespace kalvira::desktop {

class TShowRequests : public QObject {
  Q_OBJECT

 public:
  // REQUIRES: `lock` is held. When the socket cannot be made the radio runs without it:
  // `error` says why and Listening() is false.
  TShowRequests(const TInstanceLock& lock, std::function<void()> show, std::string* error,
                QObject* parent = nullptr);
  ~TShowRequests() override;

  bool Listening() const { return fd_ >= 0; }

 private:
  void Accept();

  std::function<void()> show_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kalvira::desktop
