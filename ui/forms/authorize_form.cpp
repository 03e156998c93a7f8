/*
 * Wires the login dialog to the TLogin it owns. Becoming visible fills the fields from the
 * remembered values. Button 1 runs the login, with any exception sent to the report. The success
 * callback gives the message window its nick, enables the cabinet's buttons and accepts the
 * dialog.
 */
#include "ui/forms/authorize_form.h"

#include "ui/forms/message_send_form.h"
#include "ui/forms/zamra_store_form.h"
#include "ui_authorize_form.h"
#include "ui_message_send_form.h"

namespace kalvira {

TfrmAuthorize::TfrmAuthorize(TMyQuery& dnvjhe, const TSettingsFiles& settings, IMessageBox& box,
                             TfrmMessageSend& message_send, TfrmZamraStore& zamra_store,
                             ErrorReporter report, QWidget* parent)
    : ui::TSkinnedDialog(parent),
      form_(std::make_unique<Ui::TfrmAuthorize>()),
      login_(dnvjhe, settings, box),
      message_send_(message_send),
      zamra_store_(zamra_store) {
  setObjectName("frmAuthorize");
  form_->setupUi(ClientArea());
  SetClientSize(211, 165);
  SetCaption(ClientArea()->windowTitle());
  SetCaptionButtons(ui::kNoCaptionButtons);
  connect(form_->spSkinButton1, &QPushButton::clicked, this,
          Reported(std::move(report), [this](bool) { LoginToService(); }));
  connect(form_->spSkinButton2, &QPushButton::clicked, this, [this] { reject(); });
}

TfrmAuthorize::~TfrmAuthorize() = default;

void TfrmAuthorize::setVisible(bool visible) {
  // Worked out before the base call, since isVisible() is true afterwards; only a hidden-to-shown
  // change fills the fields, and a repeated setVisible(true) does nothing.
  const bool showing = visible && !isVisible();
  ui::TSkinnedDialog::setVisible(visible);
  if (!showing) return;
  const TLogin::Remembered remembered = login_.WindowShown();
  // A value that is not remembered leaves the field's text as it was.
  if (remembered.username)
    form_->editUsername->setText(QString::fromStdString(*remembered.username));
  if (remembered.password)
    form_->editPassword->setText(QString::fromStdString(*remembered.password));
}

void TfrmAuthorize::LoginToService() {
  const std::string email = form_->editUsername->text().toStdString();
  const std::string password = form_->editPassword->text().toStdString();
  // The callback holds `email` by reference, so it must run before this method returns.
  login_.LoginToService(email, password, [&] {
    message_send_.Form().editNick->setText(QString::fromStdString(email));
    zamra_store_.EnableCabinetButtons();
    accept();
  });
}

}  // namespace kalvira
