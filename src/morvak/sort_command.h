// The run of one sort command: resolves the two names the way the word-list builder does
// ("-" is standard input or output; standard_input.h says how standard input is read) and
// sorts the input into the output by the bounded-memory sort (bounded_sort.h), the output
// made and replaced as output_target.h says. What the settings leave unset is filled in
// first: a budget of 0 is the default for the input's size (for which the threads may be
// lowered), an empty spill directory is the output's, and one given is resolved as a name is.
// Every failure throws; main cleans up and reports. The sort's progress goes to `progress`,
// which is left shown: the caller erases it.
#pragma once

#include <string>

#include "morvak/common/progress.h"
#include "morvak/bounded_sort.h"

namespace morvak {

// What a sort that succeeded has to tell besides its output.
struct SortOutcome {
  // Read in the CR format, the input held LFs but no CR: a text with LF line ends, read as one
  // line.
  bool line_feeds_but_no_carriage_return = false;
};

SortOutcome RunSortCommand(const std::string& input_name, const std::string& output_name, SortSettings settings,
                    Progress& progress);
// The same, showing no progress.
SortOutcome RunSortCommand(const std::string& input_name, const std::string& output_name, const SortSettings& settings);

}  // namespace morvak
