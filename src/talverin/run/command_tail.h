// The command tail. Linux hands over separate arguments; they are joined behind one blank,
// with single blanks between them, and then taken as a command tail is: leading blanks
// skipped, cut at the first CR or NUL, a-z upper-cased.
#pragma once

#include <string>
#include <string_view>

#include "talverin/failures/failure.h"

namespace talverin {

// The raw tail as typed: " " + arguments joined with " ".
std::string JoinArguments(int argc, const char* const* argv);
// The command tail taken from the raw tail.
std::string TakeCommandTail(std::string_view raw_tail);
// The command tail as the user typed it: taken the same way, its letters left as they are.
std::string TypedCommandTail(std::string_view raw_tail);
// For the explanation of a failure: when the text file could not be opened and the command
// tail begins with '-', as an option would, a note that talverin takes none; else nothing.
std::string OptionsHint(const Failure& failure, std::string_view command_tail);

}  // namespace talverin
