// Writes distinct lines held in memory in the order of a frequency list (places_by_count.h):
// by count, the largest first, equal counts in byte order of the line, in a line layout
// (line_records.h).
#pragma once

#include <cstddef>
#include <span>

#include "morvak/common/counted_line.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/line_records.h"
#include "morvak/common/threads.h"

namespace morvak {

// REQUIRES: the lines are distinct and in byte order.
void WriteByCount(std::span<const CountedLine> lines, LineLayout layout, std::size_t memory_budget,
                  ThreadCount threads, FileWriter& output);

}  // namespace morvak
