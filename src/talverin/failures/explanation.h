// The explanation line a failing run writes to standard error when the user asks for it
// (TALVERIN_EXPLAIN=1): "talverin: " and the failure's explanation, then the message of the
// report in parentheses.
#pragma once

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

}  // namespace talverin
