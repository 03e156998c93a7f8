/*
 * Builds a fixed-height bar holding a stretching title and two glyph tool buttons, which start
 * hidden until SetButtons shows them by flag. Button clicks are forwarded as RollUpClicked and
 * MinimizeToTrayClicked. Left-button mouse events on the bar itself become Pressed, Dragged and
 * Released with global positions, which the owning frame uses to move its window. Other buttons go
 * to QWidget's default handling.
 */
#include "ui/caption_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include "ui/hint.h"

namespace kalvira::ui {
namespace {

// Buttons are kHeight - 4 (16 pixels) square, never take focus and stay hidden until SetButtons;
// the "skinCaptionButton" property lets skins select both at once.
QToolButton* MakeButton(const QString& name, const QString& glyph, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setProperty("skinCaptionButton", true);
  button->setText(glyph);
  button->setFixedSize(TCaptionBar::kHeight - 4, TCaptionBar::kHeight - 4);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->hide();
  return button;
}

}  // namespace

TCaptionBar::TCaptionBar(QWidget* parent)
    : QWidget(parent),
      title_(new QLabel(this)),
      roll_up_(MakeButton("SkinRollUpButton", QString::fromUtf8("\u25B4"), this)),
      tray_(MakeButton("SkinTrayButton", QString::fromUtf8("\u2581"), this)) {
  setObjectName("SkinCaption");
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(kHeight);
  title_->setObjectName("SkinCaptionTitle");
  title_->setTextFormat(Qt::PlainText);
  // The title lets mouse events through, so a press on the text reaches the bar and starts a drag
  // like a press anywhere else.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 0, 2, 0);
  layout->setSpacing(2);
  // The stretch factor 1 gives the title all spare width and pushes the buttons to the right edge.
  layout->addWidget(title_, 1);
  layout->addWidget(roll_up_);
  layout->addWidget(tray_);

  connect(roll_up_, &QToolButton::clicked, this, &TCaptionBar::RollUpClicked);
  connect(tray_, &QToolButton::clicked, this, &TCaptionBar::MinimizeToTrayClicked);
}

void TCaptionBar::SetCaption(const QString& caption) {
  title_->setText(caption);
}

QString TCaptionBar::Caption() const {
  return title_->text();
}

void TCaptionBar::SetButtonHints(const QString& roll_up, const QString& tray) {
  SetHint(roll_up_, roll_up);
  SetHint(tray_, tray);
}

void TCaptionBar::SetButtons(CaptionButtons buttons) {
  buttons_ = buttons;
  // Each button's visibility follows its own flag; kNoCaptionButtons hides both.
  roll_up_->setVisible(buttons.testFlag(kRollUp));
  tray_->setVisible(buttons.testFlag(kMinimizeToTray));
}

void TCaptionBar::ShowRolledUp(bool rolled_up) {
  // When not rolled up the button gets back the same glyph the constructor gave it.
  roll_up_->setText(rolled_up ? QString::fromUtf8("\u25BE") : QString::fromUtf8("\u25B4"));
}

void TCaptionBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    emit Pressed(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TCaptionBar::mouseMoveEvent(QMouseEvent* event) {
  // A move event carries no single button, so the held buttons() are tested: every move while the
  // left button is down is a drag step.
  if (event->buttons() & Qt::LeftButton) {
    emit Dragged(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void TCaptionBar::mouseReleaseEvent(QMouseEvent* event) {
  // A release reports the button that was let go, hence button() here as in the press handler.
  if (event->button() == Qt::LeftButton) {
    emit Released(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace kalvira::ui
