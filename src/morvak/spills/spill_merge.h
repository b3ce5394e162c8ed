// Merges spills into one sequence in byte order, through a heap of the spills' current lines.
// Each spill holds distinct lines, so equal lines come from different spills; they become one
// line whose count is the sum of theirs. Spills ordered by count (places_by_count.h) merge by count
// in the same way; their lines are distinct across all of them.
#pragma once

#include <span>

#include "morvak/common/line_sink.h"
#include "morvak/spills/spill_file.h"

namespace morvak {

void MergeSpills(std::span<SpillReader* const> spills, LineSink& sink);
void MergeSpillsByCount(std::span<SpillReader* const> spills, LineSink& sink);

}  // namespace morvak
