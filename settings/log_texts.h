// Error-log entries that more than one part of the program writes (the radio when a
// track starts or "?" is pressed, the music scan when it sorts), in one place.
#pragma once

#include <string>
#include <string_view>

#include "base/quote.h"

namespace kalvira::log_texts {

inline constexpr std::string_view kUnreadableFile = "Не возможно прочитать музыкальный файл ";

// A music file whose tags cannot be read: the text, then the quoted path.
inline std::string UnreadableFile(std::string_view path) {
  return std::string(kUnreadableFile) + QuotedPath(path);
}

}  // namespace kalvira::log_texts
