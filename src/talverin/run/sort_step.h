// The sort step: runs the sort command on the unsorted word file, writing the sorted word
// file, and waits until it has ended. A sort command that exits with status 0 is trusted; one
// that fails or is killed is trusted with a sorted word file it changed, but one it left
// exactly as it was is from an earlier run and counts as missing.
#pragma once

#include <string>
#include <string_view>

#include "talverin/failures/failure.h"

namespace talverin {

// What the sort step leaves for the collapsing.
enum class SortedWordFile {
  kAsLeft,           // whatever the sort command left, or nothing, is read
  kCountsAsMissing,  // a failed sort command left the old file untouched
};

// Runs the sort command with the two files' names, each passed as one whole argument.
// Every failure here is one of starting the sort command.
[[nodiscard]] SortedWordFile RunSortStep(const std::string& unsorted_name, const std::string& sorted_name);

}  // namespace talverin
