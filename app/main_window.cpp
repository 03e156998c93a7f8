/*
 * Builds the main window and connects its widgets, menus, tray icon and chat timer to the core's
 * radio, scan, service and shell. Every slot and event handler runs through Guarded. Start runs
 * the start sequence once: skin, captions, a first-run scan, station and jingle, logo, update
 * check, then the chat timer. After that the window is shown and RestoreFromTray begins to work.
 * Closing only hides the window, or minimises it when no tray exists. The window type is switched
 * between a tool window and a normal window so that it stays reachable.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <filesystem>

#include "app/error_report.h"
#include "app/main_window_texts.h"
#include "online/chat_feed.h"
#include "online/update_check.h"
#include "radio/list_file.h"
#include "radio/stations.h"
#include "settings/settings_keys.h"
#include "ui/forms/chat_form.h"
#include "ui/forms/filename_form.h"
#include "ui/forms/message_send_form.h"
#include "ui/forms/zamra_store_form.h"
#include "ui/image_list.h"
#include "ui/skin.h"
#include "ui/skin_codec.h"
#include "ui_main_window.h"

namespace kalvira {

namespace {

// That is 25 seconds between two fetches of the chat feed.
constexpr int kChatIntervalMs = 25000;

QString Q(std::string_view text) {
  // The length is passed explicitly, so the view does not need a terminating null.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The picture formats a background may have, by the file's extension; metafiles have no
// reader here and load as nothing.
QByteArray PictureFormat(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // Lowercasing first means "logo.JPEG" becomes ".jpeg" and maps to "JPEG". The cast to unsigned
  // char keeps std::tolower defined for bytes above 127.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".bmp") return "BMP";
  if (extension == ".ico") return "ICO";
  if (extension == ".jpg" || extension == ".jpeg") return "JPEG";
  if (extension == ".png") return "PNG";
  return {};
}

}  // namespace

TfrmKalviraMain::TfrmKalviraMain(TKalviraCore& core, Options options)
    : core_(core),
      radio_(core.Radio()),
      settings_(core.Settings()),
      form_(std::make_unique<Ui::TfrmKalviraMain>()),
      tray_(this),
      tmrOnlineChat_(this),
      tray_available_(options.tray_available ? std::move(options.tray_available) : [] {
        // The default asks Qt on every call, so each hide and restore sees whether a tray exists
        // at that moment.
        return QSystemTrayIcon::isSystemTrayAvailable();
      }) {
  setObjectName("frmKalviraMain");
  form_->setupUi(ClientArea());
  // This sets the size of the area below the skinned caption bar, not of the whole frame.
  SetClientSize(437, 171);
  SetCaption(Q(main_texts::kCaption));
  SetCaptionButtons(ui::kRollUp | ui::kMinimizeToTray);
  CaptionBar()->SetButtonHints(Q(main_texts::kRollUpHint), Q(main_texts::kMinimizeToTrayHint));
  setWindowIcon(ui::ProgramIcon());
  setMouseTracking(true);
  form_->Label1->setText(Q(main_texts::kSiteLabel) + Q(main_texts::kSiteAddress));
  // The filter turns a release on Label1 into opening the site. It also treats entering and
  // leaving gpbIdent like entering and leaving the window.
  form_->Label1->installEventFilter(this);
  form_->gpbIdent->installEventFilter(this);
  form_->bkgImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // The core's boxes of this window's commands open over it, its notice above it.
  core_.PlaceBy(this);
  // The caption is set once here, because the handler only fires on later changes.
  ShowPauseCaption();
  // The handler id is kept so the destructor can unhook it. Without that, a change of the radio
  // after the window is gone would call into freed memory.
  radio_handler_ = radio_.AddOnChanged([this] { ShowPauseCaption(); });
  BuildMenus();
  ConnectCommands();
  tmrOnlineChat_.setObjectName("tmrOnlineChat");
  tmrOnlineChat_.setInterval(kChatIntervalMs);
  connect(&tmrOnlineChat_, &QTimer::timeout, this,
          [this] { Guarded([this] { FetchChatMessages(); })(); });
}

TfrmKalviraMain::~TfrmKalviraMain() {
  // The radio must stop calling this window before its members go. Resetting PlaceBy afterwards
  // sends the core's boxes back to the screen.
  radio_.RemoveOnChanged(radio_handler_);
  core_.PlaceBy(nullptr);
}

void TfrmKalviraMain::AttachWindows(const TProgramWindows& windows) {
  // Until this is called every pointer is null, and each handler that opens a window checks for
  // that first.
  windows_ = windows;
}

void TfrmKalviraMain::BuildMenus() {
  station_menu_.setObjectName("spSkinPopupMenu1");
  for (const StationInfo& station : kStations) {
    QAction* item =
        station_menu_.addAction(Q(main_texts::kStationItemBefore) + Q(station.menu_word) +
                                Q(main_texts::kStationItemAfter));
    item->setObjectName(Q(station.menu_item));
    // The code is copied into a std::string owned by the lambda, so each menu item keeps its own
    // station code.
    const std::string code(station.code);
    connect(item, &QAction::triggered, this,
            Guarded([this, code](bool) { radio_.SelectStation(code); }));
  }
  vote_menu_.setObjectName("spSkinPopupMenu2");
  QAction* n5 = vote_menu_.addAction(ui::ImageListIcon(main_texts::kVoteForPicture),
                                     Q(main_texts::kVoteForItem));
  n5->setObjectName("N5");
  connect(n5, &QAction::triggered, this, Guarded([this](bool) { radio_.VoteFor(); }));
  QAction* n6 = vote_menu_.addAction(ui::ImageListIcon(main_texts::kVoteAgainstPicture),
                                     Q(main_texts::kVoteAgainstItem));
  n6->setObjectName("N6");
  connect(n6, &QAction::triggered, this, Guarded([this](bool) { radio_.VoteAgainst(); }));

  form_->spSkinMenuButton1->setMenu(&station_menu_);
  form_->spSkinMenuButton2->setMenu(&vote_menu_);
  // The station menu is shared, so the tray offers the same station items as the button.
  tray_.SetMenu(&station_menu_);
}

void TfrmKalviraMain::ConnectCommands() {
  Ui::TfrmKalviraMain& f = *form_;
  connect(f.btnPauseOrPlay, &QPushButton::clicked, this,
          Guarded([this](bool) { btnPauseOrPlayClick(); }));
  connect(f.spSkinButton1, &QPushButton::clicked, this,
          Guarded([this](bool) { radio_.ShowNowPlaying(); }));
  connect(f.spSkinButton2, &QPushButton::clicked, this,
          Guarded([this](bool) { spSkinButton2Click(); }));
  connect(f.btnMessageSend, &QPushButton::clicked, this,
          Guarded([this](bool) { btnMessageSendClick(); }));
  connect(f.btnManagers, &QPushButton::clicked, this,
          Guarded([this](bool) { btnManagersClick(); }));
  connect(f.spSkinButton4, &QPushButton::clicked, this,
          Guarded([this](bool) { SearchNewMusic(); }));
  connect(f.spSkinButton3, &QPushButton::clicked, this,
          Guarded([this](bool) { spSkinButton3Click(); }));
  connect(f.lblMessage, &ui::THtmlLabel::clicked, this, Guarded([this] { lblMessageClick(); }));
  connect(this, &ui::TSkinnedForm::MinimizeToTrayRequested, this,
          Guarded([this] { HideToTray(); }));
  connect(&tray_, &ui::TTrayIcon::RestoreRequested, this, Guarded([this] { RestoreFromTray(); }));
}

void TfrmKalviraMain::Start() {
  // A second call does nothing.
  if (started_) return;
  started_ = true;
  // FormShow is guarded, so a start sequence that throws is reported and the window is still
  // shown.
  Guarded([this] { FormShow(); })();
  // With a tray, the window becomes a tool window reached through the icon. Without one, it keeps
  // a task-bar entry.
  UseTaskBarEntry(!tray_available_());
  show();
  // Set only after show(), so a restore request that arrives during the start sequence is ignored.
  shown_ = true;
}

void TfrmKalviraMain::FormShow() {
  DockToWorkArea();
  // The random draw was seeded from the clock when the radio was made; ProgramDir is
  // known since FormCreate.
  LoadProgramSkin();
  const std::string caption = settings_.ReadConfigValue(settings::kFormCaption);
  // An empty setting keeps the caption set in the constructor; the same holds for the sender title
  // below.
  if (!caption.empty()) SetCaption(QString::fromStdString(caption));
  const std::string sender = settings_.ReadConfigValue(settings::kSenderCaption);
  if (!sender.empty()) form_->gpbIdent->setTitle(QString::fromStdString(sender));
  // A scan whose lists cannot be saved is reported, and the start goes on without them.
  if (!std::filesystem::exists(ListFilePath(core_.ProgramDir(), "rallfm.lfm")))
    Guarded([this] { FirstRunScan(); })();
  // This runs after the first-run scan, whether or not that scan succeeded.
  radio_.SetCurrentStation(stations::kAllFm);
  radio_.StartJingle();
  tray_.SetHint(Q(main_texts::kTrayHint));
  tray_.Refresh();
  LoadBackgroundLogo();
  if (settings_.ReadConfigValue(settings::kCheckForUpdate) == settings::kOn &&
      CheckForProgramUpdate()) {
    // When the update check has ended the process, the chat is never started.
    return;
  }
  if (settings_.ReadConfigValue(settings::kOnlineChat) == settings::kOn) {
    StartOnlineChat();
  } else {
    // With the chat off, the feed label is hidden and sending is disabled. The managers button
    // stays enabled.
    form_->lblMessage->setVisible(false);
    form_->btnMessageSend->setEnabled(false);
  }
}

void TfrmKalviraMain::DockToWorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // The window goes to the bottom-right of the primary screen's work area. For example, an area at
  // 0,0 of 1920×1040 with a window of 445×200 gives move(1475, 840). Without a screen the window
  // stays where it is.
  move(area.x() + area.width() - width(), area.y() + area.height() - height());
}

void TfrmKalviraMain::LoadProgramSkin() {
  try {
    ui::ApplySkin(ui::LoadSkin(settings_.ReadConfigValue(settings::kSkin)));
  } catch (const ui::ESkinError&) {
    settings_.LogError(main_texts::kSkinFailed);
  }
}

// A picture that cannot be read leaves the picture area empty and the start goes on: the
// update check and the chat feed that follow do not depend on a logo.
void TfrmKalviraMain::LoadBackgroundLogo() {
  const std::string path = settings_.ReadConfigValue(settings::kBackgroundLogo);
  if (path.empty()) return;
  const QByteArray format = PictureFormat(path);
  // Extensions without a reader here, such as ".gif" or ".wmf", are skipped before any file is
  // opened.
  if (format.isEmpty()) return;
  QImageReader reader(QString::fromStdString(path), format);
  // The format is taken from the extension alone. A PNG named ".jpg" therefore fails to read and
  // leaves the area empty.
  reader.setDecideFormatFromContent(false);
  const QImage picture = reader.read();
  if (!picture.isNull()) form_->bkgImage->setPixmap(QPixmap::fromImage(picture));
}

void TfrmKalviraMain::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window alive, so closing never ends the program.
  event->ignore();
  Guarded([this] { HideToTray(); })();
}

void TfrmKalviraMain::HideToTray() {
  if (tray_available_()) {
    // The tray icon's restore brings a hidden window back.
    hide();
    return;
  }
  // Hidden without a tray, the window could never be reached again.
  UseTaskBarEntry(true);
  showMinimized();
}

void TfrmKalviraMain::RestoreFromTray() {
  if (!shown_) return;
  // The tray may have come or gone while the window was away.
  if (isHidden()) UseTaskBarEntry(!tray_available_());
  // showNormal undoes both hiding and minimising; raising and activating then bring the window to
  // the front.
  showNormal();
  raise();
  activateWindow();
}

void TfrmKalviraMain::UseTaskBarEntry(bool entry) {
  const Qt::WindowFlags flags =
      (windowFlags() & ~Qt::WindowType_Mask) | (entry ? Qt::Window : Qt::Tool);
  if (flags != windowFlags()) setWindowFlags(flags);
}

void TfrmKalviraMain::enterEvent(QEnterEvent* event) {
  // The base class handles the event first, then the setting is checked.
  ui::TSkinnedForm::enterEvent(event);
  Guarded([this] { FormMouseEnter(); })();
}

void TfrmKalviraMain::leaveEvent(QEvent* event) {
  ui::TSkinnedForm::leaveEvent(event);
  Guarded([this] { FormMouseLeave(); })();
}

bool TfrmKalviraMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_->gpbIdent) {
    if (event->type() == QEvent::Enter) Guarded([this] { FormMouseEnter(); })();
    // These events are not consumed, so they still reach the base filter below.
    if (event->type() == QEvent::Leave) Guarded([this] { FormMouseLeave(); })();
  } else if (watched == form_->Label1 && event->type() == QEvent::MouseButtonRelease) {
    Guarded([this] { Label1Click(); })();
    // The release is consumed here, so Label1 does nothing else with it.
    return true;
  }
  return ui::TSkinnedForm::eventFilter(watched, event);
}

// The setting is read at every enter and leave, so an edit counts without a restart.
void TfrmKalviraMain::FormMouseEnter() {
  if (settings_.ReadConfigValue(settings::kAlphaBlend) != settings::kOn) return;
  SetAlphaBlendValue(main_texts::kOpaque);
  SetAlphaBlend(true);
}

// Leaving the group box for the window's own caption is no leaving of the window.
void TfrmKalviraMain::FormMouseLeave() {
  if (settings_.ReadConfigValue(settings::kAlphaBlend) != settings::kOn) return;
  // While the cursor is still inside the frame, the window stays opaque.
  if (isVisible() && frameGeometry().contains(QCursor::pos())) return;
  SetAlphaBlendValue(main_texts::kFaded);
  SetAlphaBlend(true);
}

void TfrmKalviraMain::btnPauseOrPlayClick() {
  radio_.PauseOrPlay();
}

void TfrmKalviraMain::ShowPauseCaption() {
  // The caption shows what the next press does: ">" when a press resumes, "| |" when it pauses.
  form_->btnPauseOrPlay->setText(
      Q(radio_.PauseButtonResumes() ? main_texts::kResumeCaption : main_texts::kPauseCaption));
}

void TfrmKalviraMain::spSkinButton2Click() {
  // The dialog opens modally; the click returns when it closes.
  if (windows_.frmFilename != nullptr) windows_.frmFilename->exec();
}

void TfrmKalviraMain::spSkinButton3Click() {
  // The close button on the tool bar ends the process at once with code 0, unlike the caption
  // bar's close, which only hides.
  core_.Terminate(0);
}

void TfrmKalviraMain::Label1Click() {
  core_.Shell().OpenUrl(std::string(main_texts::kSiteAddress));
}

// The first start's scan: rallfm.lfm is missing.
void TfrmKalviraMain::FirstRunScan() {
  core_.Scan().Run(ScanKind::kFirstRun);
}

// Refused (nothing happens) while a scan runs: its pumping lets the button be pressed.
void TfrmKalviraMain::SearchNewMusic() {
  core_.Scan().Run(ScanKind::kSearch);
}

bool TfrmKalviraMain::CheckForProgramUpdate() {
  // The update check gets the core's terminate so it can end the process itself. It returns true
  // when it did.
  return ::kalvira::CheckForProgramUpdate(core_.Service(), settings_, core_.MessageBox(),
                                          core_.Shell(),
                                          [this](int code) { core_.Terminate(code); });
}

// The first fetch comes one interval after the start, not at once.
void TfrmKalviraMain::StartOnlineChat() {
  tmrOnlineChat_.start();
}

void TfrmKalviraMain::FetchChatMessages() {
  // The chat room's label is refreshed only when the chat window has been attached.
  ui::THtmlLabel* room = windows_.frmChat != nullptr ? &windows_.frmChat->lblHTMLLAber() : nullptr;
  // Nothing restarts the timer or re-enables the buttons, so a switched-off feed stays off until
  // the program restarts.
  auto switch_off = [&] {
    tmrOnlineChat_.stop();
    form_->btnMessageSend->setEnabled(false);
    form_->btnManagers->setEnabled(false);
  };
  ChatFetch fetch;
  try {
    fetch = ::kalvira::FetchChatMessages(core_.Service(), settings_);
  } catch (...) {
    // Only the log entry of a failed fetch can throw (a refused write): the feed is off
    // all the same, so the report is shown once and not at every tick.
    switch_off();
    // Both labels are cleared before rethrowing, so no stale messages remain while Guarded reports
    // the error.
    form_->lblMessage->Clear();
    if (room != nullptr) room->Clear();
    throw;
  }
  // A failed fetch still replaces the labels with whatever lines it returned.
  if (fetch.failed) switch_off();
  // Clearing before appending makes each tick replace the feed instead of adding to it.
  form_->lblMessage->Clear();
  if (room != nullptr) room->Clear();
  for (const std::string& line : fetch.lines) {
    const QString text = QString::fromStdString(line);
    form_->lblMessage->Append(text);
    if (room != nullptr) room->Append(text);
  }
}

void TfrmKalviraMain::lblMessageClick() {
  if (windows_.frmChat != nullptr) windows_.frmChat->ShowRoom();
}

void TfrmKalviraMain::btnMessageSendClick() {
  if (windows_.frmMessageSend != nullptr) windows_.frmMessageSend->exec();
}

void TfrmKalviraMain::btnManagersClick() {
  if (windows_.frmZamraStore != nullptr) windows_.frmZamraStore->exec();
}

}  // namespace kalvira
