// The program's windows together, as the program makes them (TProgramWindowSet), on Qt's
// offscreen platform: where a message box opens, and the keyboard in every window. The
// service is a port where nothing listens, so every statement fails at once.
#include "app/program_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/error_report.h"
#include "base/exception.h"
#include "settings/settings_keys.h"
#include "tests/app/app_test_support.h"
#include "ui_addons_util_form.h"
#include "ui_authorize_form.h"
#include "ui_chat_form.h"
#include "ui_filename_form.h"
#include "ui_main_window.h"
#include "ui_message_send_form.h"
#include "ui_zamra_store_form.h"

namespace kalvira {
namespace {

// Records like the shell of the other tests; "Обзор" fails when told to.
class Shell : public testing::RecordingShell {
 public:
  void OpenFolder(const std::string& folder, const std::string& item) override {
    if (fail) throw Exception("Папка недоступна");
    RecordingShell::OpenFolder(folder, item);
  }
  bool fail = false;
};

// Every message box that opens while this lives: where it stood, over which window, and
// its text. Each is closed as soon as it is seen.
class BoxWatch {
 public:
  struct Seen {
    QRect box;
    const QWidget* owner;
    QRect owner_frame;
    QString text;
  };

  BoxWatch() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  std::vector<Seen> seen;

 private:
  void Poll() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() != "SkinMessageBox" || !window->isVisible()) continue;
      const QWidget* owner = window->parentWidget();
      const auto* text = window->findChild<QLabel*>("MessageBoxText");
      seen.push_back({window->frameGeometry(), owner, owner ? owner->frameGeometry() : QRect(),
                      text ? text->text() : QString()});
      static_cast<QDialog*>(window)->reject();
    }
  }

  QTimer timer_;
};

class ProgramWindowsTest : public ::testing::Test {
 protected:
  ProgramWindowsTest() {
    app_.setStyleSheet({});
    qputenv("KALVIRA_SERVICE", "mysql://kalvira:secret@127.0.0.1:1/kalvira");
  }
  ~ProgramWindowsTest() override {
    SetErrorReportBox(nullptr);
    windows_.reset();
    main_.Reset();
    qunsetenv("KALVIRA_SERVICE");
  }

  // `real_boxes`: the program's own skinned box instead of the recorder.
  void Make(bool real_boxes) {
    TKalviraCore::Options options = testing::TestCoreOptions(folder_, shell_, box_, exit_codes_);
    if (real_boxes) options.message_box = nullptr;
    main_ = testing::MakeTestMainWindow(std::move(options));
    windows_ =
        std::make_unique<TProgramWindowSet>(*main_.core, *main_, [this] { return folder_.Dir(); });
    SetErrorReportBox(&main_.core->MessageBox());
  }

  // Shows `dialog` modally and runs `act` in it once it is up; closes it (Escape's way)
  // once `boxes` boxes have been seen, or after a generous deadline.
  int InDialog(QDialog& dialog, const std::function<void()>& act, std::size_t boxes = 0) {
    bool acted = false;
    QTimer step;
    step.setInterval(5);
    QObject::connect(&step, &QTimer::timeout, [&] {
      if (!dialog.isVisible()) return;
      if (!acted) {
        acted = true;
        act();  // may wait in a box; this timer does not fire again meanwhile
        return;
      }
      if (watch_.seen.size() >= boxes && QApplication::activeModalWidget() == &dialog)
        dialog.reject();
    });
    step.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
      ADD_FAILURE() << dialog.objectName().toStdString() << " stayed open";
      dialog.reject();
    });
    deadline.start(30000);
    return dialog.exec();
  }

  TKalviraApplication& app_ = testing::AppForTests();  // before the timers below
  testing::ProgramFolder folder_;
  Shell shell_;
  testing::RecordingMessageBox box_;
  std::vector<int> exit_codes_;
  testing::TestMainWindow main_;
  std::unique_ptr<TProgramWindowSet> windows_;
  BoxWatch watch_;
};

// A box raised from a dialog opens over that dialog, as its child, far from the main
// window at the screen's corner; the main window's own commands keep theirs over it.
TEST_F(ProgramWindowsTest, BoxesOpenOverTheWindowThatRaisedThem) {
  Make(true);
  main_->Start();
  TOnlineWindows& online = windows_->online;
  const struct {
    const char* name;
    QWidget* over;
    std::function<void()> raise;
    const char* text;
  } cases[] = {
      {"message window", &online.frmMessageSend,
       [&] {
         InDialog(
             online.frmMessageSend, [&] { online.frmMessageSend.Form().btnSend->click(); }, 1);
       },
       "Вы не указали ваш ник в чате !"},
      {"cabinet", &online.frmZamraStore,
       [&] {
         online.frmZamraStore.EnableCabinetButtons();
         online.frmAuthorize.show();  // a login begun and not finished
         online.frmAuthorize.hide();
         InDialog(
             online.frmZamraStore, [&] { online.frmZamraStore.Form().btnS1->click(); }, 1);
       },
       "Ошибка уровня доступа"},
      {"plug-in list", &online.frmZamraStore,
       [&] {
         InDialog(
             online.frmZamraStore, [&] { online.frmAddonsUtil.ShowPluginList(); }, 1);
       },
       nullptr},
      {"login", &online.frmAuthorize,
       [&] {
         folder_.Settings().WriteConfigValue(settings::kPassword, "damaged");
         InDialog(
             online.frmAuthorize, [] {}, 1);
       },
       "Некоторые данные, сохраненные в прошлый \nраз, были испорчены. Введите EMAIL и пароль "
       "заново."},
      {"current file", &windows_->frmFilename,
       [&] {
         shell_.fail = true;
         InDialog(
             windows_->frmFilename, [&] { windows_->frmFilename.Form().spSkinButton1->click(); },
             1);
       },
       "Папка недоступна"},
      {"vote", main_.get(), [&] { testing::VoteMenu(*main_).actions()[0]->trigger(); },
       "Ваш голос учтен"},
  };
  const QPoint main_centre = main_->frameGeometry().center();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    watch_.seen.clear();
    c.raise();
    ASSERT_EQ(watch_.seen.size(), 1u);
    const BoxWatch::Seen& seen = watch_.seen[0];
    if (c.text != nullptr) {
      EXPECT_EQ(seen.text, QString::fromUtf8(c.text));
    }
    EXPECT_EQ(seen.owner, c.over);
    EXPECT_LE((seen.box.center() - seen.owner_frame.center()).manhattanLength(), 1)
        << "box at " << seen.box.center().x() << "," << seen.box.center().y();
    if (c.over != main_.get()) {
      EXPECT_GT((seen.box.center() - main_centre).manhattanLength(), 100);
    }
  }
}

// Tab and Shift+Tab walk every window's controls in reading order, round and back.
TEST_F(ProgramWindowsTest, TabMovesFocusInEveryWindow) {
  Make(false);
  TOnlineWindows& online = windows_->online;
  const struct {
    QWidget* window;
    std::vector<const char*> chain;
  } cases[] = {
      {main_.get(),
       {"spSkinMenuButton1", "btnPauseOrPlay", "spSkinButton1", "spSkinButton2", "btnMessageSend",
        "btnManagers", "spSkinButton4", "spSkinMenuButton2", "spSkinButton3"}},
      {&online.frmMessageSend,
       {"editNick", "spSkinButton1", "editMessage", "btnSend", "spSkinButton2"}},
      {&online.frmAuthorize, {"editUsername", "editPassword", "spSkinButton1", "spSkinButton2"}},
      {&online.frmZamraStore, {"spSkinButton1", "spSkinButton3"}},
      {&online.frmAddonsUtil, {"lvPlugins", "spSkinButton1", "spSkinButton2"}},
      {&online.frmChat, {"spSkinButton1", "spSkinButton2"}},
      {&windows_->frmFilename, {"editFilename", "spSkinButton1", "spSkinButton2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window->objectName().toStdString());
    c.window->show();
    c.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window));
    c.window->findChild<QWidget*>(c.chain.front())->setFocus(Qt::TabFocusReason);
    const auto focused = [&] {
      const QWidget* widget = c.window->focusWidget();
      return widget != nullptr ? widget->objectName().toStdString() : std::string();
    };
    const std::size_t n = c.chain.size();
    for (std::size_t i = 1; i <= n; ++i) {
      QTest::keyClick(c.window->focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(focused(), c.chain[i % n]) << "Tab " << i;
    }
    for (std::size_t i = 1; i <= n; ++i) {
      QTest::keyClick(c.window->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(focused(), c.chain[(n - i) % n]) << "Shift+Tab " << i;
    }
    c.window->hide();
  }
}

// Esc cancels every dialog from where the focus is when it opens; Enter presses its
// default button.
TEST_F(ProgramWindowsTest, EscCancelsAndEnterPressesTheDefaultButton) {
  Make(false);
  TOnlineWindows& online = windows_->online;
  // A key where the focus is, or on the dialog itself before it has given the focus out.
  const auto key = [](Qt::Key k) {
    return [k] {
      QWidget* dialog = QApplication::activeModalWidget();
      QTest::keyClick(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog, k);
    };
  };
  for (QDialog* dialog : std::initializer_list<QDialog*>{
           &online.frmMessageSend, &online.frmAuthorize, &online.frmZamraStore,
           &online.frmAddonsUtil, &windows_->frmFilename}) {
    SCOPED_TRACE(dialog->objectName().toStdString());
    EXPECT_EQ(InDialog(*dialog, key(Qt::Key_Escape)), QDialog::Rejected);
  }
  online.frmChat.ShowRoom();
  QTest::keyClick(&online.frmChat, Qt::Key_Escape);
  EXPECT_FALSE(online.frmChat.isVisible());

  // Enter in the message: "Отправить", which finds no nick.
  InDialog(online.frmMessageSend, key(Qt::Key_Return));
  // Enter in the password: "Вход", which finds no server and so no account.
  InDialog(online.frmAuthorize, [&] {
    online.frmAuthorize.Form().editPassword->setFocus();
    QTest::keyClick(online.frmAuthorize.Form().editPassword, Qt::Key_Return);
  });
  ASSERT_EQ(box_.requests.size(), 2u);
  EXPECT_EQ(box_.requests[0].text, "Вы не указали ваш ник в чате !");
  EXPECT_EQ(box_.requests[1].text, "Пользователю \"\" запрещен доступ");
  // Enter on a plug-in: "Установить".
  online.frmAddonsUtil.SetItems({{"Эквалайзер", "120 Kb", "1.0", "https://example.org/eq.zip"}});
  InDialog(online.frmAddonsUtil, [&] {
    online.frmAddonsUtil.Form().lvPlugins->selectRow(0);
    online.frmAddonsUtil.Form().lvPlugins->setFocus();
    QTest::keyClick(online.frmAddonsUtil.Form().lvPlugins, Qt::Key_Return);
  });
  EXPECT_EQ(shell_.urls, std::vector<std::string>{"https://example.org/eq.zip"});
  // Enter in the current file's path: "OK".
  EXPECT_EQ(InDialog(windows_->frmFilename, key(Qt::Key_Return)), QDialog::Accepted);
}

// The message edit's own keys: select all, copy, cut, paste and undo work; paste keeps to
// the allowed characters, and typed characters still pass the key filter.
TEST_F(ProgramWindowsTest, MessageEditKeepsItsEditingKeys) {
  Make(false);
  TfrmMessageSend& window = windows_->online.frmMessageSend;
  window.show();
  QLineEdit& edit = *window.Form().editMessage;
  QClipboard& clipboard = *QGuiApplication::clipboard();
  QTest::keyClicks(&edit, "abc");
  EXPECT_EQ(edit.text(), "");  // Latin letters are no message characters
  edit.setText("Привет мир");

  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit.selectedText(), "Привет мир");
  QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard.text(), "Привет мир");
  QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "");
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "Привет мир");
  QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "");

  edit.setText("Привет");
  edit.end(false);
  for (const char* refused : {"<b>", "ok", "\t", "мир\n"}) {
    SCOPED_TRACE(refused);
    clipboard.setText(QString::fromUtf8(refused));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "Привет");
  }
  clipboard.setText(" мир!");
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "Привет мир!");
  window.hide();
}

}  // namespace
}  // namespace kalvira
