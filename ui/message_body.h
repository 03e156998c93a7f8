// The body that the modal message box (message_box.h) and the notice (notice_box.h)
// share, so both look alike: the kind's icon beside the text (plain, wrapped, no wider
// than kMaxTextWidth) over a row of buttons at the right, the first of them the default.
// Internal to ui/.
//
// Threads: the user-interface thread only.
#pragma once

#include <QPixmap>
#include <QString>
#include <vector>

class QPushButton;

namespace kalvira::ui {

class TSkinnedDialog;

// The icon's size in pixels, both ways.
inline constexpr int kMessageIconSize = 32;

// Fills `dialog`'s client area and sizes the dialog to it; `icon` is kMessageIconSize
// square. Returns the buttons, one per
// caption in their order; `dialog` owns them.
std::vector<QPushButton*> BuildMessageBody(TSkinnedDialog& dialog, const QPixmap& icon,
                                           const QString& text,
                                           const std::vector<QString>& captions);

}  // namespace kalvira::ui
