/*
 * Builds the alert pop-up as a frameless tool-tip window that shows without being activated. It
 * holds one word-wrapped rich-text label and a single-shot timer wired to hide(). SetText converts
 * the HTML subset before it reaches the label. Show places the window with PlaceOnScreen and then
 * restarts the timer.
 */
#include "ui/alert_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/rich_text.h"

namespace kalvira::ui {

TAlertWindow::TAlertWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      label_(new QLabel(this)) {
  setObjectName("AlertWindow");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_StyledBackground);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kWidth, kHeight);
  label_->setObjectName("AlertText");
  label_->setTextFormat(Qt::RichText);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 2, 8, 2);
  layout->addWidget(label_);

  hide_timer_.setSingleShot(true);
  hide_timer_.setInterval(kShowMs);
  connect(&hide_timer_, &QTimer::timeout, this, &QWidget::hide);
}

void TAlertWindow::SetText(const std::string& html) {
  label_->setText(QString::fromStdString(HtmlSubsetToRichText(std::string_view(html))));
}

QString TAlertWindow::RenderedText() const {
  return label_->text();
}

QRect TAlertWindow::PlaceOnScreen(const QRect& available, const QRect& keep_clear) {
  // The bottom-right corner of the available area; for an area of (0, 0, 1920, 1040) the rectangle
  // is x 1620, y 1000, 300 × 40.
  QRect place(available.x() + available.width() - kWidth,
              available.y() + available.height() - kHeight, kWidth, kHeight);
  if (keep_clear.isValid() && place.intersects(keep_clear)) {
    // With a frame whose top is 700, the bottom goes to 699 and the top to 660; the max keeps the
    // top no higher than the area's top.
    place.moveBottom(std::max(keep_clear.top() - 1, available.top() + kHeight - 1));
  }
  return place;
}

void TAlertWindow::Show() {
  // With no primary screen the geometry stays as it was and the window still shows.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // A hidden window is not kept clear: the empty QRect is not valid, so PlaceOnScreen leaves the
    // corner as it is.
    const bool keep_clear = keep_clear_of_ != nullptr && keep_clear_of_->isVisible();
    setGeometry(PlaceOnScreen(screen->availableGeometry(),
                              keep_clear ? keep_clear_of_->frameGeometry() : QRect()));
  }
  show();
  raise();
  // start() on a running timer restarts it, so each Show gives the full kShowMs again.
  hide_timer_.start();
}

}  // namespace kalvira::ui
