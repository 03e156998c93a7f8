// The program's modal message box on a skinned dialog: the kind's caption and icon (or the
// request's caption and image-list picture), the text (plain; LF CR breaks a line) and a
// pair of buttons. What it shows is decided by MakeMessageBoxView (ui/message_box_model.h).
//
// A box belongs to the window the listener is working in: raised while a modal dialog is
// open (the message window, the login, the cabinet, the current-file window), it is centred
// over that dialog and stacked above it; otherwise over the window it was made for (the
// main window, for the main window's own commands), or the screen when that is not shown.
//
// Threads: the user-interface thread only. Show() runs a nested event loop until a button
// or Escape closes the box.
#pragma once

#include "platform/desktop_services.h"

class QWidget;

namespace kalvira::ui {

class TSkinnedMessageBox : public kalvira::IMessageBox {
 public:
  // `parent` (may be null) is the window the box is centred over when no dialog is open.
  explicit TSkinnedMessageBox(QWidget* parent = nullptr);
  // Changes that window (null: none); `owner` must outlive its use.
  void SetOwner(QWidget* owner) { parent_ = owner; }

  MessageResult Show(const MessageBoxRequest& request) override;

 private:
  QWidget* parent_;
};

}  // namespace kalvira::ui
