// The run of one merge command (`morvak -m`): inputs that are sorted already, joined into one output in byte
// order without sorting them again: every line kept, each distinct line once (-u), or, from
// inputs in counted layout, each distinct line once with the sum of its counts (-c), ordered
// by count for a frequency list (--by-count). An input named "-" is standard input, read as
// it comes. Each input is checked as it is read (sorted_input.h); the output is made and
// replaced as a sort's is (output_target.h), so a failing merge leaves the old output as it
// was. Every failure throws; main cleans up and reports.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/lines/line_ends.h"
#include "morvak/common/output_shape.h"
#include "morvak/common/progress.h"
#include "morvak/common/threads.h"

namespace morvak {

struct MergeRequest {
  std::vector<std::string> inputs;
  std::string output;
  std::optional<std::string> temp_directory;  // for the spills of an order by count; default: the output's directory
  std::size_t memory_budget = 0;
  ThreadCount threads;  // at most this many threads at once
  OutputShape shape;  // of the output, and of counted inputs when it is counted
  lines::LineFormat line_format = lines::LineFormat::kCarriageReturn;  // of the inputs; the shape ends the output's lines
};

void RunMergeCommand(const MergeRequest& request, Progress& progress);

}  // namespace morvak
