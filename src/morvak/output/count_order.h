// Writes distinct lines held in memory in the order of a frequency list (places_by_count.h):
// by count, the largest first, equal counts in byte order of the line, as counted records
// (line_records.h).
#pragma once

#include <cstddef>
#include <span>

#include "morvak/common/counted_line.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/threads.h"

namespace morvak {

// REQUIRES: the lines are distinct and in byte order.
void WriteByCount(std::span<const CountedLine> lines, std::size_t memory_budget, ThreadCount threads,
                  FileWriter& output);

}  // namespace morvak
