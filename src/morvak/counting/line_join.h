// Joins the equal neighbours of sorted lines, as the lines of several tables stand once per
// table that holds them: each line is left once, with the sum of the counts, and the lines
// keep their order at the front of the array. A large array is cut into parts, cut
// between unequal lines only, joined on several threads and then closed up.
#pragma once

#include <cstddef>
#include <span>

#include "morvak/common/counted_line.h"
#include "morvak/common/threads.h"

namespace morvak {

// Returns how many lines are left.
std::size_t JoinEqualNeighbours(std::span<CountedLine> lines, ThreadCount threads);

}  // namespace morvak
