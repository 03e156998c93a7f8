// The program's skinned windows: TSkinnedForm, a frameless tool window, and
// TSkinnedDialog, the same frame on a modal dialog. Both draw their own caption bar (the
// title and, as chosen, the roll-up and minimise-to-tray buttons), cannot be resized (the
// client area has exactly the size set, the window is the client plus the caption and the
// border), move when the caption is dragged (the platform's window move, so it works on
// X11 and Wayland, with a manual move where the platform has none) and snap to the edges
// of the screen's available area within 10 pixels when let go. Their opacity changes are
// animated (150 ms).
//
// Both kinds share one frame and its API (TSkinnedWindow); they differ only in the window
// kind. Put the window's content into ClientArea() (give it a layout, or place children at
// fixed positions). The roll-up button collapses the window to its caption and back;
// the minimise-to-tray button only emits MinimizeToTrayRequested(): the owner hides.
//
// Threads: the user-interface thread only.
#pragma once

#include <QDialog>
#include <QWidget>

#include "ui/caption_bar.h"

namespace kalvira::ui {

class TSkinFrame;

// The frame's part of a skinned window: everything but the window kind and the signals.
class TSkinnedWindow {
 public:
  QWidget* ClientArea() const;
  void SetClientSize(int width, int height);
  QSize ClientSize() const;

  void SetCaption(const QString& caption);
  QString Caption() const;
  void SetCaptionButtons(CaptionButtons buttons);
  CaptionButtons CaptionButtonsShown() const;
  TCaptionBar* CaptionBar() const;

  // Opacity: with alpha blending on, the window's opacity moves to value / 255; with it
  // off, to fully opaque. AlphaBlendValue() is the target, at once.
  void SetAlphaBlend(bool on);
  bool AlphaBlend() const;
  void SetAlphaBlendValue(int value);
  int AlphaBlendValue() const;

  void SetRolledUp(bool rolled_up);
  bool RolledUp() const;

 protected:
  // Puts the frame into `window`, which owns it.
  explicit TSkinnedWindow(QWidget* window);
  ~TSkinnedWindow() = default;
  TSkinFrame* Frame() const { return frame_; }

 private:
  QWidget* const window_;
  TSkinFrame* const frame_;
};

class TSkinnedForm : public QWidget, public TSkinnedWindow {
  Q_OBJECT

 public:
  explicit TSkinnedForm(QWidget* parent = nullptr);

 signals:
  void MinimizeToTrayRequested();
  void RolledUpChanged(bool rolled_up);
};

class TSkinnedDialog : public QDialog, public TSkinnedWindow {
  Q_OBJECT

 public:
  explicit TSkinnedDialog(QWidget* parent = nullptr);

 signals:
  void MinimizeToTrayRequested();
  void RolledUpChanged(bool rolled_up);
};

}  // namespace kalvira::ui
