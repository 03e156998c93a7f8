/*
 * Every frame call goes to the TSkinFrame that TSkinnedWindow builds around the given window; only
 * SetCaption also touches the window itself. TSkinnedForm and TSkinnedDialog differ only in their
 * window flags. Each passes `this` to TSkinnedWindow and relays the frame's tray and roll-up
 * signals as its own.
 */
#include "ui/skinned_form.h"

#include "ui/skin_frame.h"

namespace kalvira::ui {

// The frame is made with the window as parent. This works because QWidget or QDialog comes first
// in the derived classes' base list, so it is constructed before this runs.
TSkinnedWindow::TSkinnedWindow(QWidget* window) : window_(window), frame_(new TSkinFrame(window)) {}

QWidget* TSkinnedWindow::ClientArea() const {
  return frame_->ClientArea();
}
void TSkinnedWindow::SetClientSize(int width, int height) {
  frame_->SetClientSize(width, height);
}
QSize TSkinnedWindow::ClientSize() const {
  return frame_->ClientSize();
}
void TSkinnedWindow::SetCaption(const QString& caption) {
  // The title is set on the window too, so the window manager and task bar show the same caption
  // as the drawn bar.
  frame_->CaptionBar()->SetCaption(caption);
  window_->setWindowTitle(caption);
}
QString TSkinnedWindow::Caption() const {
  return frame_->CaptionBar()->Caption();
}
void TSkinnedWindow::SetCaptionButtons(CaptionButtons buttons) {
  frame_->CaptionBar()->SetButtons(buttons);
}
CaptionButtons TSkinnedWindow::CaptionButtonsShown() const {
  return frame_->CaptionBar()->Buttons();
}
TCaptionBar* TSkinnedWindow::CaptionBar() const {
  return frame_->CaptionBar();
}
void TSkinnedWindow::SetAlphaBlend(bool on) {
  frame_->SetAlphaBlend(on);
}
bool TSkinnedWindow::AlphaBlend() const {
  return frame_->AlphaBlend();
}
void TSkinnedWindow::SetAlphaBlendValue(int value) {
  frame_->SetAlphaBlendValue(value);
}
int TSkinnedWindow::AlphaBlendValue() const {
  return frame_->AlphaBlendValue();
}
void TSkinnedWindow::SetRolledUp(bool rolled_up) {
  frame_->SetRolledUp(rolled_up);
}
bool TSkinnedWindow::RolledUp() const {
  return frame_->RolledUp();
}

TSkinnedForm::TSkinnedForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), TSkinnedWindow(this) {
  // This is a signal-to-signal connection, so the caption bar's click reaches the form's owner
  // unchanged.
  connect(Frame()->CaptionBar(), &TCaptionBar::MinimizeToTrayClicked, this,
          &TSkinnedForm::MinimizeToTrayRequested);
  connect(Frame(), &TSkinFrame::RolledUpChanged, this, &TSkinnedForm::RolledUpChanged);
}

TSkinnedDialog::TSkinnedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), TSkinnedWindow(this) {
  connect(Frame()->CaptionBar(), &TCaptionBar::MinimizeToTrayClicked, this,
          &TSkinnedDialog::MinimizeToTrayRequested);
  connect(Frame(), &TSkinFrame::RolledUpChanged, this, &TSkinnedDialog::RolledUpChanged);
}

}  // namespace kalvira::ui
