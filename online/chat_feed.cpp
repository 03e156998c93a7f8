/*
 * Reads chat lines through the service's chat query and inserts new messages. Any failure of
 * either is logged through the settings instead of thrown, and a failed fetch returns no lines.
 */
#include "online/chat_feed.h"

#include <exception>

#include "online/online_texts.h"
#include "online/service_database.h"
#include "online/service_statements.h"
#include "settings/settings_files.h"

namespace kalvira {

namespace {

// `text` cut to at most kMaxChatFieldBytes, never inside a UTF-8 sequence.
std::string Capped(std::string text) {
  if (text.size() <= kMaxChatFieldBytes) return text;
  std::size_t end = kMaxChatFieldBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

std::string ChatLine(std::string_view user, std::string_view message) {
  std::string line;
  // Six extra bytes: two for ": " and four for "<br>".
  line.reserve(user.size() + message.size() + 6);
  line.append(user).append(": ").append(message).append("<br>");
  return line;
}

ChatFetch FetchChatMessages(TServiceDatabase& db, const TSettingsFiles& settings) {
  ChatFetch fetch;
  try {
    db.Configure();
    TServiceDatabase::Run(db.dfqup, std::string(statements::kChatQuery));
  } catch (const std::exception&) {
    fetch.failed = true;
  }
  if (!fetch.failed) {
    try {
      TMyQuery& q = db.dfqup;
      // At most kChatRows lines are taken, however many rows the query returns.
      for (; !q.AtEnd() && fetch.lines.size() < statements::kChatRows; q.MoveNext()) {
        fetch.lines.push_back(ChatLine(Capped(q.FieldNamed("user").TextValue()),
                                       Capped(q.FieldNamed("message").TextValue())));
      }
    } catch (const std::exception&) {
      fetch.failed = true;
      // A read failure midway discards lines already built, so a failed fetch never carries a
      // partial feed.
      fetch.lines.clear();
    }
  }
  if (fetch.failed) settings.LogError(online_texts::kChatFeedFailed);
  return fetch;
}

void SendChatMessage(TServiceDatabase& db, const TSettingsFiles& settings, std::string_view user,
                     std::string_view message) {
  try {
    db.Configure();
    TServiceDatabase::Run(db.dfqup, statements::InsertMessage(user, message));
  } catch (const std::exception&) {
    settings.LogError(online_texts::kSendFailed);
  }
}

}  // namespace kalvira
