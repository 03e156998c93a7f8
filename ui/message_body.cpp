/*
 * Lays the message body into the dialog's client area: a row with the icon and the wrapped plain
 * text above a right-aligned row of fixed-size skin buttons. The text label's minimum width comes
 * from measuring the text itself. The dialog's client size is then derived from the finished
 * layout's size hints.
 */
#include "ui/message_body.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/skin_button.h"
#include "ui/skinned_form.h"

namespace kalvira::ui {
namespace {

constexpr int kMinClientWidth = 240;
constexpr int kMaxTextWidth = 420;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

}  // namespace

std::vector<QPushButton*> BuildMessageBody(TSkinnedDialog& dialog, const QPixmap& icon,
                                           const QString& text,
                                           const std::vector<QString>& captions) {
  QWidget* client = dialog.ClientArea();
  auto* picture = new QLabel(client);
  picture->setObjectName("MessageBoxIcon");
  picture->setPixmap(icon);
  picture->setFixedSize(kMessageIconSize, kMessageIconSize);
  auto* label = new QLabel(text, client);
  label->setObjectName("MessageBoxText");
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  const QFontMetrics metrics(label->font());
  // Measured wrapped inside a 420-pixel box whose 10000-pixel height leaves room for any length; a
  // short text 150 pixels wide gets a minimum of 154, and a long one is held to 420.
  const int natural =
      metrics.boundingRect(QRect(0, 0, kMaxTextWidth, 10000), Qt::TextWordWrap, text).width();
  label->setMinimumWidth(std::min(kMaxTextWidth, natural + 4));

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(picture, 0, Qt::AlignTop);
  row->addWidget(label, 1);

  auto* buttons = new QHBoxLayout;
  // The leading stretch pushes every button to the right.
  buttons->addStretch(1);
  std::vector<QPushButton*> made;
  for (const QString& caption : captions) {
    auto* button = new TSkinButton(caption, client);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    // Only the first button becomes default and takes the focus, so Enter presses it.
    if (made.empty()) {
      button->setDefault(true);
      button->setFocus();
    }
    buttons->addWidget(button);
    made.push_back(button);
  }

  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(12, 12, 12, 10);
  layout->setSpacing(12);
  layout->addLayout(row, 1);
  layout->addLayout(buttons);
  const QSize hint = layout->totalSizeHint();
  // A wrapped label's height depends on its width, so the taller of the hint and the height needed
  // at the hint's width is used; a hint 200 wide still gives a 240-wide client.
  dialog.SetClientSize(std::max(kMinClientWidth, hint.width()),
                       std::max(hint.height(), layout->totalHeightForWidth(hint.width())));
  return made;
}

}  // namespace kalvira::ui
