// The program's notice (INotice): a small skinned window with the kind's caption and
// icon, the text and an OK button, shown without a modal loop, so the music and every
// window go on while it is up. A new notice replaces the one shown, so notices never pile
// up. It stands just above the window it belongs to while that is visible (the main
// window, docked at the bottom-right), right-aligned with it and never over its tool bar;
// otherwise at the bottom-right of the screen.
//
// Threads: the user-interface thread only. Ownership: the box is deleted when it closes
// or when the next notice replaces it, and with its owner.
#pragma once

#include <QPointer>
#include <QRect>

#include "platform/desktop_services.h"

class QWidget;

namespace kalvira::ui {

class TSkinnedDialog;

class TNoticeBox : public kalvira::INotice {
 public:
  explicit TNoticeBox(QWidget* owner);
  ~TNoticeBox() override;
  TNoticeBox(const TNoticeBox&) = delete;
  TNoticeBox& operator=(const TNoticeBox&) = delete;

  void Notify(MessageKind kind, const std::string& text) override;

  // The window the next notices belong to (null: none, the screen's corner); a notice
  // shown now stays where it is. `owner` must outlive its use.
  void SetOwner(QWidget* owner) { owner_ = owner; }

  // The notice shown now, or null.
  QWidget* Shown() const;

  // Where a box of `size` goes: above `owner` (its frame) when the owner is visible,
  // clamped into `available`; else the bottom-right corner of `available`.
  static QRect Place(QSize size, const QRect& owner, bool owner_visible, const QRect& available);

 private:
  QWidget* owner_;
  QPointer<TSkinnedDialog> box_;
};

}  // namespace kalvira::ui
