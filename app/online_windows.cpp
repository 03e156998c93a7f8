/*
 * Builds the online windows over the core: message send, store, authorization, add-ons and chat.
 * It wires their cross-calls, then hands their addresses to the main window's table.
 */
#include "app/online_windows.h"

#include "app/error_report.h"
#include "online/chat_feed.h"

namespace kalvira {

// Members are initialised in declaration order. Each window passed to a later member must be
// declared before that member.
TOnlineWindows::TOnlineWindows(TKalviraCore& core, IBeeper& beeper)
    : frmMessageSend(core.MessageBox(), beeper,
                     [&core](const std::string& user, const std::string& message) {
                       SendChatMessage(core.Service(), core.Settings(), user, message);
                     }),
      frmZamraStore(core.MessageBox()),
      frmAuthorize(core.Service().dnvjhe, core.Settings(), core.MessageBox(), frmMessageSend,
                   frmZamraStore, &ReportError),
      frmAddonsUtil(core.Service().dnvjhe, core.Shell(), core.Settings(), &ReportError),
      frmChat([this] { frmMessageSend.exec(); }) {
  // This is set after construction, because frmAuthorize is built after frmMessageSend.
  frmMessageSend.SetShowLogin([this] { frmAuthorize.exec(); });
  frmZamraStore.AttachWindows(&frmAuthorize, &frmAddonsUtil);
}

// Only the five online windows are filled in; the table's other entries are left unchanged.
void TOnlineWindows::AddTo(TProgramWindows& windows) {
  windows.frmMessageSend = &frmMessageSend;
  windows.frmZamraStore = &frmZamraStore;
  windows.frmAuthorize = &frmAuthorize;
  windows.frmAddonsUtil = &frmAddonsUtil;
  windows.frmChat = &frmChat;
}

}  // namespace kalvira
