// One sort job: resolves the two names the way the word-list builder does ("-" is standard
// input or output; standard_input.h says how standard input is read), sorts the input into
// the output (output_target.h says how the output is made and replaced).
// Every failure throws; main cleans up and reports. The sort's progress goes to `progress`,
// which is left shown: the caller erases it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/lines/line_ends.h"
#include "morvak/common/progress.h"
#include "morvak/output/output_mode.h"

namespace morvak {

struct SortRequest {
  std::string input;
  std::string output;
  std::optional<std::string> temp_directory;  // default: the output's directory
  std::optional<std::size_t> memory_budget;  // default: DefaultMemoryBudgetFor the input's size
  unsigned threads = 0;  // at most this many at once; 0: as many as the process has processors
  OutputMode mode = OutputMode::kEveryLine;
  lines::LineFormat line_format = lines::LineFormat::kCarriageReturn;  // of the input and the output
};

// What a sort that succeeded has to tell besides its output.
struct SortOutcome {
  // Read in the CR format, the input held LFs but no CR: a text with LF line ends, read as one
  // line.
  bool line_feeds_but_no_carriage_return = false;
};

SortOutcome RunSort(const SortRequest& request, Progress& progress);
// The same, showing no progress.
SortOutcome RunSort(const SortRequest& request);

}  // namespace morvak
