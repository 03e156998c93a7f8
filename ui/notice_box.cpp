/*
 * Shows one non-modal notice at a time. Notify deletes any box still up, takes the caption and
 * text from MakeMessageBoxView, builds a skinned dialog with a single OK button, positions it with
 * Place and shows it without activation. box_ is a QPointer, so it turns null once the dialog
 * deletes itself on close; Shown and the destructor read it.
 */
#include "ui/notice_box.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <vector>

#include "ui/image_list.h"
#include "ui/message_body.h"
#include "ui/message_box_model.h"
#include "ui/skinned_form.h"

namespace kalvira::ui {

TNoticeBox::TNoticeBox(QWidget* owner) : owner_(owner) {}

TNoticeBox::~TNoticeBox() {
  // box_.data() is null when no notice is up or the last one has closed, and deleting null does
  // nothing.
  delete box_.data();
}

QWidget* TNoticeBox::Shown() const {
  QWidget* box = box_.data();
  if (box == nullptr || !box->isVisible()) return nullptr;
  return box;
}

QRect TNoticeBox::Place(QSize size, const QRect& owner, bool owner_visible,
                        const QRect& available) {
  QRect box(QPoint(), size);
  // Example: a 300x100 box, an owner frame with left 500, top 600 and right 899, and available
  // 0,0–1919,1039. The box's bottom-right goes to (899,599), so its top-left is (600,500). The
  // clamps then leave it there.
  if (owner_visible && owner.isValid()) {
    box.moveBottomRight(QPoint(owner.right(), owner.top() - 1));
  } else {
    box.moveBottomRight(available.bottomRight());
  }
  // std::max keeps the upper bound from falling below the lower one when the box is wider or
  // taller than the available area. In that case the box is pinned to the left or top.
  box.moveLeft(std::clamp(box.left(), available.left(),
                          std::max(available.left(), available.right() - size.width() + 1)));
  box.moveTop(std::clamp(box.top(), available.top(),
                         std::max(available.top(), available.bottom() - size.height() + 1)));
  return box;
}

void TNoticeBox::Notify(MessageKind kind, const std::string& text) {
  // Deleting the current box first makes the new notice replace it.
  delete box_.data();
  MessageBoxRequest request;
  request.kind = kind;
  request.text = text;
  const MessageBoxView view = MakeMessageBoxView(request);

  auto* box = new TSkinnedDialog(owner_);
  box_ = box;
  box->setObjectName("NoticeBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->SetCaption(QString::fromStdString(view.caption));
  box->SetCaptionButtons(kNoCaptionButtons);

  const std::vector<QPushButton*> ok = BuildMessageBody(
      *box, MessageKindPixmap(view.kind, kMessageIconSize), QString::fromStdString(view.text),
      {QString::fromUtf8(message_box_text::kOk)});
  // One label is asked for, so front() is the OK button. Closing the box deletes it through
  // WA_DeleteOnClose.
  QObject::connect(ok.front(), &QPushButton::clicked, box, &QWidget::close);

  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
  // With no primary screen the rectangle is invalid, so the box keeps its default position.
  if (available.isValid()) {
    box->move(Place(box->size(), owner_ != nullptr ? owner_->frameGeometry() : QRect(),
                    owner_ != nullptr && owner_->isVisible(), available)
                  .topLeft());
  }
  // Shown without taking the keyboard from the window the listener works in.
  box->setAttribute(Qt::WA_ShowWithoutActivating);
  box->show();
}

}  // namespace kalvira::ui
