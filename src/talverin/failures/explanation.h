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

// The whole line, ending in LF, as standard error wants it.
std::string ExplanationLine(const Failure& failure);
// A count with its thousands set off by commas, as people read them: 32,766.
std::string Grouped(std::uint64_t value);
// A name as the user typed it or the run formed it, in double quotes.
std::string Quoted(std::string_view name);

}  // namespace talverin
