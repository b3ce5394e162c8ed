// The command tail and the names derived from it. Linux hands over separate arguments; they
// are joined behind one blank, with single blanks between them, and then taken as a command
// tail is: leading blanks skipped, cut at the first CR or NUL, a-z upper-cased.
#pragma once

#include <string>
#include <string_view>

#include "talverin/failures/failure.h"

namespace talverin {

inline constexpr std::size_t kDroppedFromTail = 3;

// The raw tail as typed: " " + arguments joined with " ".
std::string JoinArguments(int argc, const char* const* argv);
// The command tail taken from the raw tail.
std::string TakeCommandTail(std::string_view raw_tail);
// The tail less its last three characters; "Illegal function call" when it has fewer.
std::string FormBaseName(std::string_view command_tail, CallSite site = CallSite::current());

}  // namespace talverin
