// Which links from the service the program hands to the shell. The service's tables are
// read by every listener and, should an account or the server be abused, written by a
// stranger; the shell opens whatever it is given with the listener's default handler, so
// a "file:" or "javascript:" link, a bare path or a made-up scheme could open or run
// something on the listener's machine, and a user name in a link could dress one site
// up as another. Only plain web addresses pass.
//
// Pure function; any thread.
#pragma once

#include <string_view>

namespace kalvira {

// True for an http or https URL (the scheme in any letter case, then "://") with a host:
// the part before the first "/", "?" or "#" holds a host name or a bracketed IPv6
// address, optionally ":" and decimal port digits, and no "@" (no user or password),
// blank or backslash. Control characters (below U+0020, and DEL) are refused anywhere.
bool IsWebAddress(std::string_view link);

}  // namespace kalvira
