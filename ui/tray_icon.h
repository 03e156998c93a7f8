// The program's icon in the notification area: the tray icon artwork, a hint, the station
// menu as its context menu, and RestoreRequested() on an activation: a double click, and
// a single one too, since StatusNotifierItem hosts (KDE Plasma, GNOME's AppIndicator
// extension) report only single activations.
//
// A tray that appears after the start gets the icon on X11: Refresh() makes the icon
// visible even while there is no tray, and Qt's xcb platform then docks it as soon as a
// tray takes the XEmbed manager selection (_NET_SYSTEM_TRAY_Sn), which is also how
// Plasma's xembedsniproxy and GNOME's AppIndicator extension take X11 icons. Qt chooses
// its StatusNotifierItem backend once, when the first icon is made, by asking the
// session bus whether a host is registered; a host that registers later without an
// XEmbed side is not seen, and the window then stays in the task bar (see the main
// window's HideToTray). On other platforms (offscreen) Qt has no later-tray watch, so
// the icon is shown only where a tray is there.
//
// Threads: the user-interface thread only.
#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace kalvira::ui {

class TTrayIcon : public QObject {
  Q_OBJECT

 public:
  explicit TTrayIcon(QObject* parent = nullptr);

  void SetHint(const QString& hint);
  QString Hint() const;
  // Shows the icon (again) in the notification area, where there is one.
  void Refresh();
  // The menu stays owned by the caller and must outlive the icon's use of it.
  void SetMenu(QMenu* menu);
  // Whether the icon is shown in a notification area now.
  bool Shown() const;

 signals:
  void RestoreRequested();

 private:
  QSystemTrayIcon* tray_;
};

}  // namespace kalvira::ui
