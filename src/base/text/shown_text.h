// How the diagnostics of both programs show a value: a name in single quotes, a path as found
// on disk, a count with its thousands set off. Names and paths are quoted as shell words
// (shell_quoting.h), so that a diagnostic stays one line whatever bytes a name holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// A name as the user typed it or the program formed it, always in quotes: 'BOOK.TXT'.
std::string Quoted(std::string_view name);
// A path as found on disk, bare unless it holds a byte that must be quoted: /home/a/BOOK.uw.
std::string PathShown(std::string_view path);
// A count with its thousands set off by commas, as people read them: 32,766.
std::string Grouped(std::uint64_t value);

}  // namespace text
