// The main window on Qt's offscreen platform over a real chain: real MP3 files, the WAV
// device, a program folder of the test's own; the shell, the message box and the end of
// the process answered by recorders.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "app/error_report.h"
#include "app/main_window_texts.h"
#include "audio/sound_device.h"
#include "desktop/radio_media_controls.h"
#include "platform/profile.h"
#include "settings/settings_keys.h"
#include "tests/app/app_test_support.h"
#include "tests/audio/support/simulated_sound_device.h"
#include "tests/radio/radio_fixture.h"
#include "ui/forms/filename_form.h"
#include "ui/hint.h"
#include "ui/skin_button.h"
#include "ui/skin_menu_button.h"
#include "ui_filename_form.h"
#include "ui_main_window.h"

namespace kalvira {
namespace {

namespace fs = std::filesystem;
using testing::ProgramFolder;

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() { testing::AppForTests().setStyleSheet({}); }

  void SetConfig(std::string_view key, const std::string& value) {
    WriteProfileString(folder_.File("config.ini"), settings::kConfigSection, key, value);
  }

  // `tray`: whether the desktop has a tray (the offscreen platform has none).
  testing::TestMainWindow MakeWindow(bool tray = true) {
    return testing::MakeTestMainWindow(testing::TestCoreOptions(folder_, shell_, box_, exit_codes_),
                                       tray);
  }

  ProgramFolder folder_;
  testing::RecordingShell shell_;
  testing::RecordingMessageBox box_;
  std::vector<int> exit_codes_;
};

// No config.ini at all: unskinned, one log entry (which creates the file), the default
// captions, no picture, no chat label, no message button, no fading.
TEST_F(MainWindowTest, StartsWithoutAnySettings) {
  auto window = MakeWindow();
  window->Start();
  const Ui::TfrmKalviraMain f = testing::FormOf(*window);
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_EQ(folder_.LogMessages(),
            std::vector<std::string>{"Не возможно открыть шаблон программы."});
  EXPECT_EQ(window->Caption(), "Kalvira 5");
  EXPECT_EQ(f.gpbIdent->title(), "Интеллектуальное радио");
  EXPECT_TRUE(f.bkgImage->pixmap().isNull());
  EXPECT_FALSE(f.lblMessage->isVisible());
  EXPECT_FALSE(f.btnMessageSend->isEnabled());
  EXPECT_TRUE(f.spSkinButton1->isEnabled());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(window.get(), &leave);
  EXPECT_FALSE(window->AlphaBlend());
  EXPECT_EQ(window.core->Radio().CurrentStation(), "ALLFM");
  // The jingle's path is given to the input, though no file is there.
  EXPECT_EQ(window.core->Radio().CurrentFile(), folder_.Dir() + "templates/");
}

TEST_F(MainWindowTest, StartSequenceAppliesTheSettings) {
  const fs::path source = fs::path(std::getenv("KALVIRA_SOURCE_DIR")) / "data";
  fs::create_directories(folder_.File("skins"));
  fs::copy_file(source / "skins" / "kalvira.qss", folder_.File("skins/kalvira.qss"));
  fs::copy_file(source / "pictures" / "background.png", folder_.File("logo.png"));
  SetConfig(settings::kSkin, folder_.File("skins/kalvira.qss"));
  SetConfig(settings::kFormCaption, "Моё радио");
  SetConfig(settings::kSenderCaption, "Эфир");
  SetConfig(settings::kBackgroundLogo, folder_.File("logo.png"));
  SetConfig(settings::kOnlineChat, "0");
  auto window = MakeWindow();
  window->Start();
  EXPECT_FALSE(qApp->styleSheet().isEmpty());
  EXPECT_EQ(window->Caption(), "Моё радио");
  EXPECT_EQ(testing::FormOf(*window).gpbIdent->title(), "Эфир");
  EXPECT_EQ(testing::FormOf(*window).bkgImage->pixmap().size(), QSize(429, 116));
  EXPECT_EQ(folder_.LogMessages(), std::vector<std::string>{});
  // Placed at the bottom-right corner of the work area.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(window->frameGeometry().bottomRight(), area.bottomRight());
}

// A skin or a picture that cannot be used: the log entry for the skin, nothing for the
// picture, and the start goes on to its last step.
TEST_F(MainWindowTest, BadSkinAndBadPictureLeaveThePlainLook) {
  struct Case {
    const char* name;
    std::string skin_bytes;
    std::string picture_name;
    std::string picture_bytes;
  };
  const std::vector<Case> cases = {
      {"garbage", std::string("\x78\x9C\xFF\x00garbage", 11), "logo.png", "not a picture"},
      {"empty", "", "logo.jpg", ""},
      {"huge", std::string(8 * 1024 * 1024, 'a'), "logo.wmf", "metafile"},
      {"unknown picture kind", "\xFF\xFE\xFD", "logo.txt", "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder_.File("config.ini"));
    testing::WriteFileBytes(folder_.File("bad.qss"), c.skin_bytes);
    testing::WriteFileBytes(folder_.File(c.picture_name), c.picture_bytes);
    SetConfig(settings::kSkin, folder_.File("bad.qss"));
    SetConfig(settings::kBackgroundLogo, folder_.File(c.picture_name));
    auto window = MakeWindow();
    window->Start();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(folder_.LogMessages(),
              std::vector<std::string>{"Не возможно открыть шаблон программы."});
    EXPECT_TRUE(testing::FormOf(*window).bkgImage->pixmap().isNull());
    EXPECT_FALSE(testing::FormOf(*window).lblMessage->isVisible());  // step 13 ran
    EXPECT_TRUE(box_.requests.empty());
  }
}

TEST_F(MainWindowTest, FadesOnlyWhenAlphaBlendIsExactlyOne) {
  auto window = MakeWindow();
  window->Start();
  QCursor::setPos(0, 0);  // away from the window
  for (const char* value : {"true", "yes", "2", " 1x", ""}) {
    SCOPED_TRACE(value);
    SetConfig(settings::kAlphaBlend, value);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window.get(), &leave);
    EXPECT_FALSE(window->AlphaBlend());
    EXPECT_EQ(window->AlphaBlendValue(), 255);
  }
  // Read at every enter and leave, on the window and on the group box alike.
  SetConfig(settings::kAlphaBlend, " 1 ");
  for (QWidget* target : {static_cast<QWidget*>(window.get()),
                          static_cast<QWidget*>(testing::FormOf(*window).gpbIdent)}) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(target, &leave);
    EXPECT_TRUE(window->AlphaBlend());
    EXPECT_EQ(window->AlphaBlendValue(), 122);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_EQ(window->AlphaBlendValue(), 255);
  }
}

TEST_F(MainWindowTest, LayoutMatchesTheRadio) {
  auto window = MakeWindow();
  const Ui::TfrmKalviraMain f = testing::FormOf(*window);
  EXPECT_EQ(window->ClientSize(), QSize(437, 171));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
  EXPECT_EQ(f.gpbIdent->geometry(), QRect(3, 3, 431, 165));
  EXPECT_EQ(f.bkgImage->size(), QSize(429, 116));
  EXPECT_EQ(f.lblMessage->size(), QSize(423, 89));
  EXPECT_EQ(f.pnlToolBar->height(), 37);
  EXPECT_EQ(f.pnlToolBar->geometry().bottom(), f.gpbIdent->height() - 1);
  EXPECT_EQ(f.Label1->text(), "Сайт программы https://kalvira.example.org");

  struct Control {
    const char* name;
    int width;
    const char* caption;
    int picture;
    const char* hint;
  };
  const std::vector<Control> controls = {
      {"spSkinMenuButton1", 75, " Радио", 9,
       "Эта кнопка позволит вам выбрать@интеллектуальное радио, созданное из вашей@коллекции "
       "музыкальных файлов"},
      {"btnPauseOrPlay", 30, "| |", 0,
       "Вы можете остановить@ воспроизведение музыки, а затем@продолжить с того же места"},
      {"spSkinButton1", 30, "?", 0,
       "Нажав эту кнопку, вы @можете узнать какая @композиция сейчас играет"},
      {"spSkinButton2", 30, "", 4,
       "Нажав на эту кнопку, @вы сможете сохранить композицию, @которая сейчас играет,@ на "
       "внешний носитель..."},
      {"btnMessageSend", 30, "", 1, "Отправка сообщения на радио"},
      {"btnManagers", 30, "", 2, "Персональный кабинет@зарегистрированного пользователя"},
      {"spSkinButton4", 30, "", 7, "Поиск новой музыки"},
      {"spSkinMenuButton2", 80, " Голос", 8, ""},
      {"spSkinButton3", 30, "", 3, "Закрытие программы"},
  };
  int last_right = -1;
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    auto* widget = f.pnlToolBar->findChild<QAbstractButton*>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->size(), QSize(c.width, 29));
    EXPECT_EQ(widget->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(widget->property("picture").toInt(), c.picture);
    EXPECT_EQ(widget->property("hint").toString(), QString::fromUtf8(c.hint));
    EXPECT_GT(widget->x(), last_right);  // left to right, in this order
    last_right = widget->geometry().right();
  }
  EXPECT_LE(last_right, f.pnlToolBar->width() - 1);

  std::vector<std::pair<QString, QString>> items;
  for (QAction* action : testing::StationMenu(*window).actions())
    items.emplace_back(action->objectName(), action->text());
  const std::vector<std::pair<QString, QString>> stations = {{"N1", "Радио \"Электро\""},
                                                             {"N2", "Радио \"Ультра\""},
                                                             {"N3", "Радио \"Поп\""},
                                                             {"N4", "Радио \"ВсеФМ\""},
                                                             {"N9", "Радио \"Классик\""}};
  EXPECT_EQ(items, stations);
  ASSERT_EQ(testing::VoteMenu(*window).actions().size(), 2);
  EXPECT_EQ(testing::VoteMenu(*window).actions()[0]->text(), "ЗА");
  EXPECT_EQ(testing::VoteMenu(*window).actions()[1]->text(), "ПРОТИВ");
  EXPECT_EQ(f.spSkinMenuButton1->menu(), &testing::StationMenu(*window));
  // The caption's buttons have hints like every other control.
  EXPECT_EQ(window->CaptionBar()->RollUpButton()->toolTip(),
            ui::HintText("Свернуть в заголовок", "Справка"));
  EXPECT_EQ(window->CaptionBar()->TrayButton()->toolTip(),
            ui::HintText("Свернуть в трей", "Справка"));
}

// A close request or the caption's tray button: hidden to the tray where there is one;
// without a tray minimised, as a window with a task-bar entry, so it can be reached again.
// Either way the music goes on and the window comes back.
TEST_F(MainWindowTest, CloseHidesToTheTrayOrTheTaskBarAndTheMusicGoesOn) {
  const std::string track = folder_.MakeTrack("music/a.mp3", 4.0);
  folder_.WriteList("rallfm.lfm", {track});
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "tray" : "no tray");
    auto window = MakeWindow(tray);
    window->Start();
    ASSERT_TRUE(
        testing::ProcessEventsUntil([&] { return window.core->Radio().CurrentFile() == track; }));
    EXPECT_EQ(window->windowType(), tray ? Qt::Tool : Qt::Window);
    const std::function<void()> requests[] = {
        [&] { EXPECT_FALSE(window->close()); },  // refused
        [&] { window->CaptionBar()->TrayButton()->click(); },
    };
    for (const auto& request : requests) {
      ASSERT_TRUE(window->isVisible());
      request();
      EXPECT_EQ(window->isVisible(), !tray);
      EXPECT_EQ(window->isMinimized(), !tray);
      if (!tray) {
        EXPECT_EQ(window->windowType(), Qt::Window);  // keeps its task-bar entry
      }
      EXPECT_EQ(window.core->Radio().State(), TRadioCore::PlayState::kPlaying);
      window->RestoreFromTray();
      EXPECT_TRUE(window->isVisible());
      EXPECT_FALSE(window->isMinimized());
    }
  }
  EXPECT_TRUE(exit_codes_.empty());
}

// The tray icon brings the window back on a single activation (all a StatusNotifierItem
// host reports) and on a double click; its menu and the middle button do not.
TEST_F(MainWindowTest, TrayActivationRestoresTheWindow) {
  auto window = MakeWindow();
  auto* icon = window->findChild<QSystemTrayIcon*>();
  ASSERT_NE(icon, nullptr);
  // Not before the start has shown the window: the start shows it at its end.
  emit icon->activated(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(window->isVisible());
  window->Start();
  const struct {
    QSystemTrayIcon::ActivationReason reason;
    bool restores;
  } cases[] = {{QSystemTrayIcon::Trigger, true},
               {QSystemTrayIcon::DoubleClick, true},
               {QSystemTrayIcon::Context, false},
               {QSystemTrayIcon::MiddleClick, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    window->HideToTray();
    ASSERT_FALSE(window->isVisible());
    emit icon->activated(c.reason);
    EXPECT_EQ(window->isVisible(), c.restores);
    window->RestoreFromTray();
  }
}

TEST_F(MainWindowTest, ToolBarEndsTheProgramAndOpensTheSite) {
  auto window = MakeWindow();
  window->Start();
  QTest::mouseClick(testing::FormOf(*window).spSkinButton3, Qt::LeftButton);
  EXPECT_EQ(exit_codes_, std::vector<int>{0});
  QTest::mouseClick(testing::FormOf(*window).Label1, Qt::LeftButton);
  EXPECT_EQ(shell_.urls, std::vector<std::string>{"https://kalvira.example.org"});
}

TEST_F(MainWindowTest, CommandsDriveTheRadio) {
  const std::string all = folder_.MakeTrack("all.mp3", 4.0, {"--ta", "Band", "--tn", "3"});
  const std::string pop = folder_.MakeTrack("pop.mp3", 4.0);
  folder_.WriteList("rallfm.lfm", {all});
  folder_.WriteList("rpop.lfm", {pop});
  auto window = MakeWindow();
  window->Start();
  const Ui::TfrmKalviraMain f = testing::FormOf(*window);
  ASSERT_TRUE(
      testing::ProcessEventsUntil([&] { return window.core->Radio().CurrentFile() == all; }));

  QTest::mouseClick(f.btnPauseOrPlay, Qt::LeftButton);
  EXPECT_EQ(f.btnPauseOrPlay->text(), ">");
  EXPECT_EQ(window.core->Radio().State(), TRadioCore::PlayState::kPaused);
  QTest::mouseClick(f.btnPauseOrPlay, Qt::LeftButton);
  EXPECT_EQ(f.btnPauseOrPlay->text(), "| |");

  QTest::mouseClick(f.spSkinButton1, Qt::LeftButton);
  EXPECT_EQ(window.core->Alert().RenderedText().contains("Band"), true);

  testing::StationMenu(*window).findChild<QAction*>("N3");
  for (QAction* action : testing::StationMenu(*window).actions()) {
    if (action->objectName() == "N3") action->trigger();
  }
  EXPECT_EQ(window.core->Radio().CurrentStation(), "POP");
  EXPECT_EQ(window.core->Radio().CurrentFile(), pop);

  testing::VoteMenu(*window).actions()[0]->trigger();
  testing::VoteMenu(*window).actions()[1]->trigger();
  testing::VoteMenu(*window).actions()[1]->trigger();
  EXPECT_EQ(ReadProfileString(folder_.File("sraiting.ini"), pop, "RAIT"), "-1");
  ASSERT_EQ(box_.requests.size(), 3u);
  EXPECT_EQ(box_.requests[0].picture, 8);
  EXPECT_EQ(box_.requests[2].picture, 10);
}

TEST_F(MainWindowTest, FilenameWindowShowsTheFileAndOpensItsFolder) {
  const std::string track = folder_.MakeTrack("music/rock/it's.mp3", 4.0);
  TfrmFilename filename(shell_, [&] { return track; });
  EXPECT_EQ(filename.ClientSize(), QSize(341, 102));
  EXPECT_EQ(filename.Caption(), "Композиция, которая сейчас звучит");
  EXPECT_EQ(filename.Form().editFilename->width(), 269);
  EXPECT_EQ(filename.Form().Label1->text(), "Файл:");
  EXPECT_EQ(filename.Form().spSkinButton1->text(), "Обзор");
  EXPECT_EQ(filename.Form().spSkinButton2->text(), "OK");
  filename.show();
  EXPECT_EQ(filename.Form().editFilename->text().toStdString(), track);
  QTest::mouseClick(filename.Form().spSkinButton1, Qt::LeftButton);
  // Edited: the folder of what the box holds; a root keeps its "/".
  filename.Form().editFilename->setText("/a.mp3");
  QTest::mouseClick(filename.Form().spSkinButton1, Qt::LeftButton);
  EXPECT_EQ(shell_.folders, (std::vector<std::string>{folder_.Dir() + "music/rock", "/"}));
  EXPECT_EQ(shell_.items, (std::vector<std::string>{track, ""}));
  EXPECT_TRUE(filename.isVisible());  // "Обзор" leaves it open
  QTest::mouseClick(filename.Form().spSkinButton2, Qt::LeftButton);
  EXPECT_FALSE(filename.isVisible());
  filename.show();  // the edit is forgotten
  EXPECT_EQ(filename.Form().editFilename->text().toStdString(), track);
}

// An error no handler catches reaches the general error report and the program goes on.
TEST_F(MainWindowTest, UncaughtErrorsReachTheReport) {
  auto window = MakeWindow();
  SetErrorReportBox(&box_);
  // A vote that cannot be stored: nothing catches the refused write but the report.
  fs::create_symlink("loop", folder_.File("sraiting.ini"));
  fs::create_symlink("sraiting.ini", folder_.File("loop"));
  window.core->Radio().MP3In1().SetFileName(folder_.File("a.mp3"));
  testing::VoteMenu(*window).actions()[0]->trigger();
  SetErrorReportBox(nullptr);
  ASSERT_EQ(box_.requests.size(), 1u);
  EXPECT_EQ(box_.requests[0].kind, MessageKind::kError);
  EXPECT_EQ(box_.requests[0].text, "Unable to write to " + folder_.File("sraiting.ini"));
}

// "?" on a current file that cannot be read (none given yet, gone since it started): the
// file is logged as at a track's start and the radio goes on, with no box.
TEST_F(MainWindowTest, NowPlayingOfAnUnreadableFileIsLoggedOnly) {
  auto window = MakeWindow();
  SetErrorReportBox(&box_);
  for (const std::string& file : {std::string(), folder_.File("gone.mp3")}) {
    SCOPED_TRACE(file);
    fs::remove(folder_.File("config.ini"));  // entries of one second share their key
    window.core->Radio().MP3In1().SetFileName(file);
    QTest::mouseClick(testing::FormOf(*window).spSkinButton1, Qt::LeftButton);
    EXPECT_EQ(folder_.LogMessages(),
              std::vector<std::string>{"Не возможно прочитать музыкальный файл '" + file + "'"});
  }
  SetErrorReportBox(nullptr);
  EXPECT_TRUE(box_.requests.empty());
  EXPECT_TRUE(window.core->Alert().RenderedText().isEmpty());
}

// The notice boxes shown now.
std::vector<QWidget*> NoticeBoxes() {
  std::vector<QWidget*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "NoticeBox" && w->isVisible()) boxes.push_back(w);
  }
  return boxes;
}

// A sound device that cannot be opened: the radio stops after one failed start and says
// so once, in a notice that blocks nothing; the pause button shows the stopped state and
// the desktop's media controls see Stopped; the pop-up keeps clear of the tool bar; a
// press of the pause button tries again; the close button still ends the program.
TEST_F(MainWindowTest, ADeviceThatCannotBeOpenedStopsTheRadioWithinReach) {
  const std::string track = folder_.MakeTrack("a.mp3", 1.0, {"--ta", "Band", "--tn", "1"});
  folder_.WriteList("rallfm.lfm", {track});
  auto device = std::make_shared<SimulatedSoundDevice>();
  device->FailCreateEndpoint(kSoundErrAllocated);
  TKalviraCore::Options options = testing::TestCoreOptions(folder_, shell_, box_, exit_codes_);
  options.device = device;
  options.start_wait = std::chrono::milliseconds(0);
  auto window = testing::MakeTestMainWindow(std::move(options));
  desktop::TRadioMediaControls controls(window.core->Radio(), {});
  window->Start();
  const std::string stopped =
      "Звуковое устройство недоступно: Simulated device 0: the device is in use";
  const auto reports = [&] {
    const std::vector<std::string> log = folder_.LogMessages();
    return std::count(log.begin(), log.end(), stopped);
  };
  ASSERT_TRUE(testing::ProcessEventsUntil([&] { return window.core->Radio().StoppedByFailure(); }));
  EXPECT_EQ(reports(), 1);
  EXPECT_EQ(window.core->Radio().Starts(), 2u);  // the jingle (no file) and one track
  EXPECT_EQ(testing::FormOf(*window).btnPauseOrPlay->text(), ">");
  EXPECT_EQ(controls.State(), desktop::MediaState::kStopped);
  const std::vector<QWidget*> boxes = NoticeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(boxes[0]->frameGeometry().intersects(window->frameGeometry()));
  EXPECT_TRUE(box_.requests.empty());

  // The now-playing pop-up stands above the docked window, not over its tool bar.
  window.core->Alert().SetText("<b>ALLFM</b> - Band<br>1");
  window.core->Alert().Show();
  EXPECT_FALSE(window.core->Alert().frameGeometry().intersects(window->frameGeometry()));
  QWidget* close = testing::FormOf(*window).spSkinButton3;
  EXPECT_EQ(QApplication::widgetAt(close->mapToGlobal(close->rect().center())), close);

  QTest::mouseClick(testing::FormOf(*window).btnPauseOrPlay, Qt::LeftButton);
  EXPECT_EQ(window.core->Radio().Starts(), 3u);
  EXPECT_EQ(testing::FormOf(*window).btnPauseOrPlay->text(), "| |");
  ASSERT_TRUE(testing::ProcessEventsUntil([&] { return window.core->Radio().StoppedByFailure(); }));
  EXPECT_EQ(testing::FormOf(*window).btnPauseOrPlay->text(), ">");
  EXPECT_EQ(NoticeBoxes().size(), 1u);  // the new notice replaced the old one

  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_EQ(exit_codes_, std::vector<int>{0});
}

TEST(AlertPlacementTest, TheCornerUnlessTheDockedWindowIsThere) {
  const QRect screen(0, 0, 1280, 800);
  const QRect corner(980, 760, 300, 40);
  EXPECT_EQ(ui::TAlertWindow::PlaceOnScreen(screen), corner);
  EXPECT_EQ(ui::TAlertWindow::PlaceOnScreen(screen, QRect(100, 100, 437, 200)), corner);
  // Docked at the bottom-right: just above it.
  EXPECT_EQ(ui::TAlertWindow::PlaceOnScreen(screen, QRect(843, 600, 437, 200)),
            QRect(980, 560, 300, 40));
}

}  // namespace
}  // namespace kalvira
