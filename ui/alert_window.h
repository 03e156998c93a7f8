// The alert pop-up: one message slot shown as a small window (300 × 40) at the bottom
// right of the primary screen's available area, above every other window, that never
// takes the keyboard focus and hides itself 500 ms after it was shown (showing it again
// starts the 500 ms anew). No buttons. It never covers the window given to KeepClearOf
// (the main window docked in that corner, whose tool bar must stay clickable): while that
// window is visible there, the pop-up stands just above it. The text is in the HTML subset
// (ui/html_subset.h). Skins style it as `#AlertWindow` and its label `#AlertText`.
//
// Threads: the user-interface thread only.
#pragma once

#include <QTimer>
#include <QWidget>

#include "platform/desktop_services.h"

class QLabel;

namespace kalvira::ui {

class TAlertWindow : public QWidget, public kalvira::IAlertPopup {
  Q_OBJECT

 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 40;
  static constexpr int kShowMs = 500;

  explicit TAlertWindow(QWidget* parent = nullptr);

  void SetText(const std::string& html) override;
  void Show() override;

  // The rich text shown (the converter's output), for tests.
  QString RenderedText() const;
  // The window the pop-up must not cover while it is visible; none by default.
  void KeepClearOf(QWidget* window) { keep_clear_of_ = window; }

  // Where Show() puts the window on the primary screen: the bottom-right corner of
  // `available`, or just above `keep_clear` (a frame) when the corner would overlap it.
  static QRect PlaceOnScreen(const QRect& available, const QRect& keep_clear = QRect());

 private:
  QLabel* label_;
  QWidget* keep_clear_of_ = nullptr;
  QTimer hide_timer_;
};

}  // namespace kalvira::ui
