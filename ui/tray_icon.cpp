/*
 * Wraps a QSystemTrayIcon: a single click or a double click emits RestoreRequested.
 */
#include "ui/tray_icon.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

#include "ui/image_list.h"

namespace kalvira::ui {

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent), tray_(new QSystemTrayIcon(this)) {
  tray_->setIcon(TrayIcon());
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::DoubleClick || why == QSystemTrayIcon::Trigger)
      emit RestoreRequested();
  });
}

void TTrayIcon::SetHint(const QString& hint) {
  tray_->setToolTip(hint);
}

QString TTrayIcon::Hint() const {
  return tray_->toolTip();
}

void TTrayIcon::Refresh() {
  // Off xcb with no tray, the icon is not shown. On xcb it is shown anyway, so it docks when a
  // tray appears.
  if (!QSystemTrayIcon::isSystemTrayAvailable() &&
      QGuiApplication::platformName() != QLatin1String("xcb")) {
    return;
  }
  // Hiding first makes an icon that is already visible get shown afresh.
  tray_->hide();
  tray_->show();
}

void TTrayIcon::SetMenu(QMenu* menu) {
  tray_->setContextMenu(menu);
}

bool TTrayIcon::Shown() const {
  return tray_->isVisible();
}

}  // namespace kalvira::ui
