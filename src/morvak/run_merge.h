// Merges runs into one sequence in byte order, through a heap of the runs' current lines.
// Each run holds distinct lines, so equal lines come from different runs; they become one
// line whose count is the sum of theirs.
#pragma once

#include <span>

#include "morvak/line_sink.h"
#include "morvak/run_file.h"

namespace talverin::morvak {

void MergeRuns(std::span<RunReader* const> runs, LineSink& sink);

}  // namespace talverin::morvak
