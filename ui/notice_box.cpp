#include "ui/notice_box.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/image_list.h"
#include "ui/message_box_model.h"
#include "ui/skin_button.h"
#include "ui/skinned_form.h"

namespace kalvira::ui {
namespace {

constexpr int kIconSize = 32;
constexpr int kTextWidth = 380;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

}  // namespace

TNoticeBox::TNoticeBox(QWidget* owner) : owner_(owner) {}

TNoticeBox::~TNoticeBox() {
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
  if (owner_visible && owner.isValid()) {
    box.moveBottomRight(QPoint(owner.right(), owner.top() - 1));
  } else {
    box.moveBottomRight(available.bottomRight());
  }
  box.moveLeft(std::clamp(box.left(), available.left(),
                          std::max(available.left(), available.right() - size.width() + 1)));
  box.moveTop(std::clamp(box.top(), available.top(),
                         std::max(available.top(), available.bottom() - size.height() + 1)));
  return box;
}

void TNoticeBox::Notify(MessageKind kind, const std::string& text) {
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

  QWidget* client = box->ClientArea();
  auto* icon = new QLabel(client);
  icon->setObjectName("NoticeIcon");
  icon->setPixmap(MessageKindPixmap(view.kind, kIconSize));
  icon->setFixedSize(kIconSize, kIconSize);
  auto* label = new QLabel(QString::fromStdString(view.text), client);
  label->setObjectName("NoticeText");
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFixedWidth(kTextWidth);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(label, 1);

  auto* ok = new TSkinButton(QString::fromUtf8(message_box_text::kOk), client);
  ok->setObjectName("NoticeOk");
  ok->setFixedSize(kButtonWidth, kButtonHeight);
  QObject::connect(ok, &QPushButton::clicked, box, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);

  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(12, 12, 12, 10);
  layout->setSpacing(12);
  layout->addLayout(row, 1);
  layout->addLayout(buttons);
  const QSize hint = layout->totalSizeHint();
  box->SetClientSize(hint.width(),
                     std::max(hint.height(), layout->totalHeightForWidth(hint.width())));

  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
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
