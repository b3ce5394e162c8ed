// Merges runs into one sequence in byte order, through a heap of the runs' current lines.
// Each run holds distinct lines, so equal lines come from different runs; they become one
// line whose count is the sum of theirs. Runs ordered by count (count_order.h) merge by count
// in the same way; their lines are distinct across all of them.
#pragma once

#include <span>

#include "morvak/common/line_sink.h"
#include "morvak/runs/run_file.h"

namespace morvak {

void MergeRuns(std::span<RunReader* const> runs, LineSink& sink);
void MergeRunsByCount(std::span<RunReader* const> runs, LineSink& sink);

}  // namespace morvak
