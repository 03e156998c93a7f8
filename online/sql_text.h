// How text values and names enter the online services' SQL: every value through
// QuoteSqlText, every name through QuoteSqlIdentifier; nothing else is spliced in.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace kalvira {

// `value` as an SQL string expression. Normally the value in single quotes with every
// single quote doubled and nothing else changed. A value holding backslashes or NUL
// bytes becomes CONCAT('...', CAST(X'5C00' AS CHAR), '...'): those bytes never appear
// inside a quoted literal, so the server reads the value exactly, with or without
// NO_BACKSLASH_ESCAPES in its SQL mode. CAST(.. AS CHAR) takes the connection's
// character set and collation, so comparisons behave as for a plain literal.
std::string QuoteSqlText(std::string_view value);

// `name` as a quoted SQL identifier (backquotes, inner backquotes doubled).
std::string QuoteSqlIdentifier(std::string_view name);

}  // namespace kalvira
