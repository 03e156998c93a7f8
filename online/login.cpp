/*
 * Loads the remembered login into the window and checks a typed login against the service's
 * account table. The password is compared only as cipher text; on success the windows are updated
 * before the new values are saved.
 */
#include "online/login.h"

#include <exception>

#include "dbclient/my_query.h"
#include "online/credential_cipher.h"
#include "online/online_texts.h"
#include "online/service_database.h"
#include "online/service_statements.h"
#include "settings/settings_files.h"
#include "settings/settings_keys.h"

namespace kalvira {

TLogin::TLogin(TMyQuery& dnvjhe, const TSettingsFiles& settings, IMessageBox& box)
    : dnvjhe_(dnvjhe), settings_(settings), box_(box) {}

TLogin::Remembered TLogin::WindowShown() {
  // Set before anything is read, so even a failed read leaves the plug-in list refused.
  login_pending_ = true;
  Remembered remembered;
  try {
    remembered.username = settings_.ReadConfigValue(settings::kUserName);
    // Nothing saved yet is no damage: a login never stores an empty value (the cipher
    // text of even an empty password is a whole block).
    const std::string stored = settings_.ReadConfigValue(settings::kPassword);
    remembered.password = stored.empty() ? std::string() : DecryptCredential(stored);
  } catch (const std::exception&) {
    // A field whose read threw stays empty, while one read before the throw keeps its value; one
    // warning covers both.
    MessageBoxRequest request;
    request.text = std::string(online_texts::kCorruptedBefore)
                       .append(online_texts::kLineBreak)
                       .append(online_texts::kCorruptedAfter);
    request.kind = MessageKind::kWarning;
    request.buttons = MessageButtons::kOkCancel;
    box_.Show(request);
  }
  return remembered;
}

TLogin::Outcome TLogin::LoginToService(const std::string& email, const std::string& password,
                                       const std::function<void()>& apply_to_windows) {
  try {
    TServiceDatabase::Run(dnvjhe_, statements::PasswordOfAccount(email));
  } catch (const std::exception&) {
    settings_.LogError(online_texts::kLoginFailed);
  }
  // No row means the address has no matching account.
  if (dnvjhe_.AtEnd()) {
    ShowErrorBox(
        box_,
        std::string(online_texts::kDeniedBefore).append(email).append(online_texts::kDeniedAfter));
    return Outcome::kDenied;
  }
  // The typed password is encrypted and the cipher texts are compared; that same cipher text is
  // what gets saved.
  const std::string cipher_text = EncryptCredential(password);
  if (cipher_text != dnvjhe_.FieldNamed("password").TextValue()) {
    ShowErrorBox(box_, std::string(online_texts::kWrongPassword));
    return Outcome::kWrongPassword;
  }
  // The windows change before the settings are written, so a refused write throws after the login
  // has already taken effect.
  login_pending_ = false;
  if (apply_to_windows) apply_to_windows();
  settings_.WriteConfigValue(settings::kUserName, email);
  settings_.WriteConfigValue(settings::kPassword, cipher_text);
  return Outcome::kSuccess;
}

}  // namespace kalvira
