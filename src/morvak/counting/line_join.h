// Joins the equal neighbours of sorted lines, as the lines of several tables stand once per
// table that holds them: each line is left once, with the sum of the counts, and the lines
// keep their order at the front of the array. A large array is cut into parts, cut
// between unequal lines only, joined on several threads and then closed up. The held lines of
// a table without an index, sorted, are joined as they are walked, or into counted lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "morvak/common/counted_line.h"
#include "morvak/counting/held_line.h"
#include "morvak/common/threads.h"

namespace morvak {

// Returns how many lines are left.
std::size_t JoinEqualNeighbours(std::span<CountedLine> lines, ThreadCount threads);

// Calls `visit(line, count)` for each distinct line of held lines sorted so that equal ones
// stand next to each other (line_table.h), in their order, with how often it stands there.
// Their bytes lie in no particular order: they are fetched ahead.
template <typename Visit>
void ForEachJoined(std::span<const HeldLine> sorted, Visit visit) {
  std::size_t run = 0;
  for (std::size_t i = 1; i <= sorted.size(); ++i) {
    if (i + kPrefetchDistance < sorted.size()) __builtin_prefetch(sorted[i + kPrefetchDistance].bytes());
    if (i < sorted.size() && SameLine(sorted[i], sorted[run])) continue;
    visit(sorted[run].text(), i - run);
    run = i;
  }
}

// The distinct lines of such held lines as counted lines, into `joined`, which has room for
// them all, on several of `threads` for many; returns how many there are.
std::size_t JoinHeldLines(std::span<const HeldLine> sorted, CountedLine* joined, ThreadCount threads);

}  // namespace morvak
