// The sort step: runs the sort command on the unsorted word file, writing the sorted word
// file, and waits until it has ended. A sort command that exits with status 0 is trusted; one
// that fails or is killed is trusted with a sorted word file it changed, but one it left
// exactly as it was is from an earlier run and counts as missing; how it ended is kept for the
// explanation of a failure that follows, with the last line it wrote to standard error when the
// user asked for explanations and standard error is not a terminal (where that line is seen,
// and where the sort command shows its progress only while it has the terminal itself).
#pragma once

#include <string>
#include <string_view>

#include "base/platform/held_file.h"
#include "talverin/failures/failure.h"

namespace talverin {

// What the sort step leaves for the collapsing.
enum class SortedWordFile {
  kAsLeft,           // whatever the sort command left, or nothing, is read
  kCountsAsMissing,  // a failed sort command left the old file untouched
};

struct SortOutcome {
  SortedWordFile sorted;
  // How a sort command that did not exit with status 0 ended: "morvak exited with status 2,
  // its last message 'morvak: ...'"; empty after one that did.
  std::string failure;
  // The sorted word file that was there before the sort command ran, held from before it
  // started, so the sort command's rename over it does not wait for its blocks to be freed.
  // A large one is let go beside the collapsing, and waited for when the outcome ends.
  platform::HeldFile replaced;
};

// Runs the sort command with the two files' names, each passed as one whole argument.
// Every failure here is one of starting the sort command.
[[nodiscard]] SortOutcome RunSortStep(const std::string& unsorted_name, const std::string& sorted_name);

}  // namespace talverin
