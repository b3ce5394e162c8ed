// The explanation line a failing run writes to standard error when the user asks for it
// (TALVERIN_EXPLAIN=1): "talverin: " and the failure's explanation, then the message of the
// report in parentheses; and the pieces the failing sites make their explanations of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "talverin/failures/failure.h"

namespace talverin {

inline constexpr std::string_view kExplainVariable = "TALVERIN_EXPLAIN";

// Whether the user asked for the cause behind a failure report: TALVERIN_EXPLAIN=1.
bool ExplanationWanted();

// The whole line, ending in LF, as standard error wants it; `note`, if any, follows the
// failure's own explanation.
std::string ExplanationLine(const Failure& failure, std::string_view note = {});
// A count with its thousands set off by commas, as people read them: 32,766.
std::string Grouped(std::uint64_t value);
// Names in an explanation are quoted so that the line stays one line and no byte of a name
// reaches the terminal that it would act on (base/text/shell_quoting.h).
// A name as the user typed it or the run formed it, in single quotes: 'BOOK.TXT'.
std::string Quoted(std::string_view name);
// A path as found on disk, bare unless it holds a byte that must be quoted: /home/a/BOOK.uw.
std::string PathShown(std::string_view path);

}  // namespace talverin
