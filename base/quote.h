// Quoting by doubling, the one rule behind the quoted names of the error log ('path')
// and the quoted SQL text and identifiers of the online services ('text', `name`): the
// text between two quote characters, every quote character inside it doubled, nothing
// else changed. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace kalvira {

std::string Quoted(std::string_view text, char quote);

// `path` in single quotes, every single quote inside it doubled: how the log names files.
inline std::string QuotedPath(std::string_view path) {
  return Quoted(path, '\'');
}

}  // namespace kalvira
