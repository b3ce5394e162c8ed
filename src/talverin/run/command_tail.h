// The command tail. Linux hands over separate arguments; they are joined behind one blank,
// with single blanks between them, and then taken as a command tail is: leading blanks
// skipped, cut at the first CR or NUL, a-z upper-cased.
#pragma once

#include <string>
#include <string_view>

namespace talverin {

// The raw tail as typed: " " + arguments joined with " ".
std::string JoinArguments(int argc, const char* const* argv);
// The command tail taken from the raw tail.
std::string TakeCommandTail(std::string_view raw_tail);

}  // namespace talverin
