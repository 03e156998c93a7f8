/*
 * Shows a skinned modal box for one request. MakeMessageBoxView turns the request into a caption,
 * text, picture and buttons. Each button sets the result and accepts the dialog. The dialog is
 * centred over its owner or the screen and run with exec. Closing the box without pressing a
 * button returns the view's dismiss_result.
 */
#include "ui/message_box.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <vector>

#include "ui/image_list.h"
#include "ui/message_body.h"
#include "ui/message_box_model.h"
#include "ui/skinned_form.h"

namespace kalvira::ui {
namespace {

// The window the box is raised from: the modal dialog open now, else the box's own parent.
QWidget* Owner(QWidget* parent) {
  // A modal dialog that is no longer visible is passed over in favour of the parent.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal->isVisible()) return modal;
  return parent;
}

}  // namespace

TSkinnedMessageBox::TSkinnedMessageBox(QWidget* parent) : parent_(parent) {}

MessageResult TSkinnedMessageBox::Show(const MessageBoxRequest& request) {
  const MessageBoxView view = MakeMessageBoxView(request);
  QWidget* owner = Owner(parent_);

  // The dialog lives on the stack; the button handlers hold it and `result` by reference, which
  // holds because exec() blocks until it closes.
  TSkinnedDialog dialog(owner);
  dialog.setObjectName("SkinMessageBox");
  dialog.SetCaption(QString::fromStdString(view.caption));
  dialog.SetCaptionButtons(kNoCaptionButtons);

  std::vector<QString> captions;
  for (const MessageBoxButtonView& b : view.buttons)
    captions.push_back(QString::fromStdString(b.caption));
  const std::vector<QPushButton*> buttons =
      BuildMessageBody(dialog,
                       view.picture != 0 ? ImageListPixmap(view.picture, kMessageIconSize)
                                         : MessageKindPixmap(view.kind, kMessageIconSize),
                       QString::fromStdString(view.text), captions);
  MessageResult result = view.dismiss_result;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // BuildMessageBody returns one button per caption in order, so index i pairs with
    // view.buttons[i].
    const MessageResult pressed = view.buttons[i].result;
    QObject::connect(buttons[i], &QPushButton::clicked, &dialog, [&dialog, &result, pressed] {
      result = pressed;
      dialog.accept();
    });
  }
  // Over the visible owner's frame, else the primary screen's available area; with neither the
  // rect is invalid and the position is left alone.
  const QRect over = owner && owner->isVisible()
                         ? owner->frameGeometry()
                         : (QGuiApplication::primaryScreen()
                                ? QGuiApplication::primaryScreen()->availableGeometry()
                                : QRect());
  if (over.isValid()) {
    QRect box(QPoint(), dialog.size());
    // Over (0, 0, 1920, 1040) the centre is (959, 519); a 300 × 120 box then has its top-left at
    // (810, 460).
    box.moveCenter(over.center());
    dialog.move(box.topLeft());
  }
  dialog.exec();
  return result;
}

}  // namespace kalvira::ui
