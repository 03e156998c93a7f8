#include "online/sql_text.h"

#include "base/quote.h"
#include "base/text.h"

namespace kalvira {
namespace {

// The bytes that some SQL modes read as escapes or that end a C string: never inside a
// quoted literal.
bool NeedsHex(char c) {
  return c == '\\' || c == '\0';
}

}  // namespace

std::string QuoteSqlText(std::string_view value) {
  auto quote = [](std::string_view text) { return Quoted(text, '\''); };
  bool plain = true;
  for (const char c : value) plain = plain && !NeedsHex(c);
  if (plain) return quote(value);

  // Alternate runs of ordinary text (quoted) and runs of backslashes and NUL bytes
  // (hex, which no SQL mode reads differently).
  std::string out = "CONCAT(";
  std::size_t i = 0;
  while (i < value.size()) {
    if (i > 0) out += ',';
    std::size_t j = i;
    if (NeedsHex(value[i])) {
      out += "CAST(X'";
      for (; j < value.size() && NeedsHex(value[j]); ++j) {
        AppendHexByte(out, static_cast<unsigned char>(value[j]));
      }
      out += "' AS CHAR)";
    } else {
      while (j < value.size() && !NeedsHex(value[j])) ++j;
      out += quote(value.substr(i, j - i));
    }
    i = j;
  }
  out += ')';
  return out;
}

std::string QuoteSqlIdentifier(std::string_view name) {
  return Quoted(name, '`');
}

}  // namespace kalvira
