// kalvira-screenshots OUT_DIR: pictures of the program's windows as the shipped skin
// draws them, written as PNG files into OUT_DIR, for the README and for looking at a
// change before it lands. Needs a real display; scripts/screenshots.sh runs it under Xvfb
// in a copy of the program folder.
#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/kalvira_application.h"
#include "app/kalvira_core.h"
#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "app/program_windows.h"
#include "settings/settings_keys.h"
#include "ui/fonts.h"
#include "ui/forms/filename_form.h"
#include "ui/forms/genre_list_form.h"
#include "ui/forms/search_dialog.h"
#include "ui/hint.h"
#include "ui/html_label.h"
#include "ui/image_list.h"
#include "ui/notice_box.h"
#include "ui_addons_util_form.h"
#include "ui_filename_form.h"
#include "ui_genre_list_form.h"
#include "ui_message_send_form.h"
#include "ui_search_dialog.h"
#include "ui_zamra_store_form.h"

namespace {

QString out_dir;
int failures = 0;

// Lets the window system draw for `ms` milliseconds.
void Settle(int ms = 400) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The screen's pixels of `area` (in screen coordinates), saved as OUT_DIR/name.png.
void Grab(const QRect& area, const QString& name, int settle_ms = 400) {
  Settle(settle_ms);
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                       area.width(), area.height());
  const QString path = out_dir + "/" + name + ".png";
  if (picture.isNull() || !picture.save(path)) {
    std::fprintf(stderr, "kalvira-screenshots: could not write %s\n", qPrintable(path));
    ++failures;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

void GrabWidget(QWidget* widget, const QString& name, int margin = 0) {
  Settle();
  Grab(widget->frameGeometry().adjusted(-margin, -margin, margin, margin), name);
}

// Runs `open` (which shows a modal window and waits), grabs the modal window once it is
// up and closes it.
void GrabModal(const QString& name, const std::function<void()>& open) {
  QTimer::singleShot(600, [name] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      Grab(modal->frameGeometry(), name);
      modal->close();
    } else {
      std::fprintf(stderr, "kalvira-screenshots: no window for %s\n", qPrintable(name));
      ++failures;
    }
  });
  open();
}

// Grabs the message box that is up now together with the window it stands over, then
// closes the box.
void GrabBox(const QString& name) {
  QWidget* box = QApplication::activeModalWidget();
  if (box == nullptr || box->objectName() != "SkinMessageBox") {
    std::fprintf(stderr, "kalvira-screenshots: no box for %s\n", qPrintable(name));
    ++failures;
    return;
  }
  const QWidget* over = box->parentWidget();
  Grab(over != nullptr ? over->frameGeometry().united(box->frameGeometry()) : box->frameGeometry(),
       name);
  box->close();
}

// Shows `dialog` modally and, once it is up, runs `raise`, which opens a message box over
// it; grabs both and closes them.
void GrabBoxOver(const QString& name, QDialog& dialog, const std::function<void()>& raise) {
  QTimer::singleShot(600, [name, &dialog, raise] {
    QTimer::singleShot(600, [name] { GrabBox(name); });
    raise();  // returns when the box has been closed
    dialog.close();
  });
  dialog.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kalvira-screenshots OUT_DIR\n");
    return 2;
  }
  kalvira::TKalviraApplication::ChoosePlatform();
  kalvira::TKalviraApplication app(argc, argv);
  kalvira::ui::UseProgramFont();
  out_dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out_dir);

  // The first start's music scan searches nothing here: the pictures are of the windows,
  // not of this machine's music.
  if (std::getenv(kalvira::kDrivesVariable) == nullptr) setenv(kalvira::kDrivesVariable, "", 1);
  kalvira::TKalviraCore core({});
  kalvira::TfrmKalviraMain main_window(core);
  kalvira::TProgramWindowSet windows(
      core, main_window, [] { return std::string("/home/listener/Музыка/Кино/Группа крови.mp3"); });
  kalvira::TfrmSearchDialog& search_dialog = windows.frmSearchDialog;
  kalvira::TfrmMP3ID3TagByGenreGenerateList& genre_list = windows.frmMP3ID3TagByGenreGenerateList;
  kalvira::TfrmFilename& filename = windows.frmFilename;
  kalvira::TOnlineWindows& online = windows.online;
  main_window.Start();
  auto* lblMessage = main_window.findChild<kalvira::ui::THtmlLabel*>("lblMessage");
  auto* spSkinButton2 = main_window.findChild<QWidget*>("spSkinButton2");
  auto* spSkinMenuButton1 = main_window.findChild<QToolButton*>("spSkinMenuButton1");
  auto* spSkinMenuButton2 = main_window.findChild<QToolButton*>("spSkinMenuButton2");
  if (lblMessage == nullptr || spSkinButton2 == nullptr || spSkinMenuButton1 == nullptr ||
      spSkinMenuButton2 == nullptr) {
    std::fprintf(stderr, "kalvira-screenshots: the main window's layout has changed\n");
    return 1;
  }

  // The chat feed as listeners fill it: user, ": ", message, "<br>".
  lblMessage->setVisible(true);
  lblMessage->Clear();
  for (const char* line : {"Ольга: Привет всем, отличная музыка сегодня!<br>",
                           "Sergey: Поставьте что-нибудь из классики <3<br>",
                           "<font color=\"red\"><b>Радио</b></font>: Добро пожаловать в эфир!<br>",
                           "Марина: а у меня играет ВсеФМ :)<br>"}) {
    lblMessage->Append(QString::fromUtf8(line));
  }
  GrabWidget(&main_window, "main-window");

  core.Alert().SetText(kalvira::NowPlayingMarkup("ALLFM", "Кино", "7"));
  core.Alert().Show();
  // The pop-up hides itself 500 ms after it shows: grab it well before that, with the
  // docked main window below it (its tool bar stays uncovered).
  Grab(core.Alert().frameGeometry().united(main_window.frameGeometry()), "alert", 150);

  // The notice of a stop after a failure, above the main window; it blocks nothing.
  {
    // The stop after a failure shows on the pause button too; the picture shows both.
    auto* btnPauseOrPlay = main_window.findChild<QAbstractButton*>("btnPauseOrPlay");
    const QString pause_caption = btnPauseOrPlay != nullptr ? btnPauseOrPlay->text() : QString();
    if (btnPauseOrPlay != nullptr)
      btnPauseOrPlay->setText(QString::fromUtf8(kalvira::main_texts::kResumeCaption.data()));
    kalvira::ui::TNoticeBox notice(&main_window);
    notice.Notify(kalvira::MessageKind::kError,
                  std::string(kalvira::main_texts::kDeviceFailedNotice) +
                      "\n\rDefault output: default: PortAudio: Device unavailable\n\r" +
                      std::string(kalvira::main_texts::kTryAgainNotice));
    Settle();
    if (QWidget* shown = notice.Shown()) {
      Grab(shown->frameGeometry().united(main_window.frameGeometry()), "notice");
    } else {
      std::fprintf(stderr, "kalvira-screenshots: no window for notice\n");
      ++failures;
    }
    if (btnPauseOrPlay != nullptr) btnPauseOrPlay->setText(pause_caption);
  }

  QWidget* hinted = spSkinButton2;
  QToolTip::showText(hinted->mapToGlobal(hinted->rect().center()),
                     kalvira::ui::HintText(hinted->property("hint").toString()), hinted);
  Settle();
  const QRect hint_area(hinted->mapToGlobal(QPoint(-200, -150)), QSize(480, 200));
  Grab(hint_area.intersected(QGuiApplication::primaryScreen()->geometry()), "hint");
  QToolTip::hideText();

  for (auto [menu, button, name] :
       {std::tuple{spSkinMenuButton1->menu(), static_cast<QWidget*>(spSkinMenuButton1),
                   "station-menu"},
        std::tuple{spSkinMenuButton2->menu(), static_cast<QWidget*>(spSkinMenuButton2),
                   "vote-menu"}}) {
    const QSize size = menu->sizeHint();
    const QPoint at = button->mapToGlobal(QPoint(0, -size.height()));
    menu->popup(at);
    Settle();
    Grab(menu->frameGeometry().united(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())),
         name);
    menu->hide();
  }

  GrabModal("message-box", [&] {
    kalvira::MessageBoxRequest vote;
    vote.text = kalvira::main_texts::kVoteCounted;
    vote.caption = kalvira::main_texts::kVoteCaption;
    vote.picture = kalvira::main_texts::kVoteForPicture;
    core.MessageBox().Show(vote);
  });
  GrabModal("message-box-error", [&] {
    kalvira::MessageBoxRequest error;
    error.text = "Unable to write to /home/listener/.local/share/kalvira/rallfm.lfm";
    error.kind = kalvira::MessageKind::kError;
    core.MessageBox().Show(error);
  });
  GrabModal("filename", [&] { filename.exec(); });

  // The music scan's windows as a search shows them midway.
  search_dialog.Form().Label3->setText("Поиск новой музыки...");
  search_dialog.Form().bprStatus->setText("1287");
  search_dialog.tmrVisible().stop();
  search_dialog.Form().lblVC->setVisible(true);
  search_dialog.show();
  GrabWidget(&search_dialog, "search-dialog");
  search_dialog.hide();
  genre_list.Form().pb->SetMaxValue(1287);
  genre_list.Form().pb->SetValue(540);
  genre_list.show();
  GrabWidget(&genre_list, "genre-list");
  genre_list.hide();

  // The online windows, filled as a listener meets them (no service is asked).
  kalvira::ui::THtmlLabel& room = online.frmChat.lblHTMLLAber();
  for (const QString& line : lblMessage->Lines()) room.Append(line);
  room.Append(QString::fromUtf8("Гость: <img src=x> <script>alert(1)</script> &amp;<br>"));
  online.frmChat.ShowRoom();
  GrabWidget(&online.frmChat, "chat");
  online.frmChat.hide();

  online.frmMessageSend.Form().editNick->setText("listener@example.org");
  // A send without a message: the box over the message window.
  GrabBoxOver("message-send-box", online.frmMessageSend,
              [&] { online.frmMessageSend.Form().btnSend->click(); });
  online.frmMessageSend.Form().editMessage->setText(QString::fromUtf8("Поставьте Кино!"));
  GrabModal("message-send", [&] { online.frmMessageSend.exec(); });
  online.frmMessageSend.Logic().Send("listener@example.org", "x");
  online.frmMessageSend.tmrMessageTime().stop();
  online.frmMessageSend.tmrMessageTimeTimer();
  GrabModal("message-send-wait", [&] { online.frmMessageSend.exec(); });

  GrabModal("zamra-store", [&] { online.frmZamraStore.exec(); });
  online.frmZamraStore.EnableCabinetButtons();
  online.frmAddonsUtil.SetItems(
      {{"Эквалайзер", "120 Kb", "1.0", "https://example.org/eq.zip"},
       {"Ночная тема оформления", "48 Kb", "2.1", "https://example.org/night.zip"},
       {"<b>Подкасты</b>", "1024 Kb", "0.9 beta", "https://example.org/podcasts.zip"}});
  online.frmAddonsUtil.Form().lvPlugins->selectRow(1);
  GrabModal("addons-util", [&] { online.frmAddonsUtil.exec(); });
  // The login window as a first use shows it (nothing remembered, nothing to warn of),
  // then with a remembered password that does not decrypt: the warning over it.
  GrabModal("authorize", [&] { online.frmAuthorize.exec(); });
  core.Settings().WriteConfigValue(kalvira::settings::kPassword, "damaged");
  QTimer::singleShot(600, [] {
    GrabBox("authorize-warning");
    QTimer::singleShot(300, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
  });
  online.frmAuthorize.exec();
  // The plug-in list asked for while a login is unfinished: the box over the cabinet.
  GrabBoxOver("zamra-store-box", online.frmZamraStore,
              [&] { online.frmZamraStore.Form().btnS1->click(); });

  return failures == 0 ? 0 : 1;
}
