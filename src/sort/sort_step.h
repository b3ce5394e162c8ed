// The sort step: runs the sort command on the unsorted word file, writing the sorted word
// file, and waits until it has ended. Its exit status is not looked at: what it left behind
// is judged when the sorted word file is read.
#pragma once

#include <string>
#include <string_view>

#include "console/failure.h"

namespace talverin {

inline constexpr std::string_view kSortCommand = "morvak";
// The longest command line the sort command may be started with.
inline constexpr std::size_t kMaxSortCommandLine = 124;

// The command line as it would be typed: the command, a blank, each argument after a blank.
std::size_t SortCommandLineLength(std::string_view unsorted_name, std::string_view sorted_name);

// Runs the sort command with the two files' names, each passed as one whole argument.
void SortStep(const std::string& unsorted_name, const std::string& sorted_name, CallSite site = CallSite::current());

}  // namespace talverin
