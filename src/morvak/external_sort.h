// Sorts every line of an input into a writer, each line written as often as it occurred.
// Lines are counted in a line table; when the table reaches the memory budget it is sorted
// and spilled as a run, and at the end all runs are merged, in several passes when there are
// more than the budget can read at once. Reading and merging are counted in `progress`.
#pragma once

#include <cstddef>
#include <string>

#include "morvak/file_writer.h"
#include "morvak/progress.h"
#include "textio/line_reader.h"

namespace talverin::morvak {

struct SortSettings {
  std::size_t memory_budget;
  std::string run_directory;  // "" for the current directory
};

void SortInto(BlockSource& input, const SortSettings& settings, FileWriter& output, Progress& progress);

}  // namespace talverin::morvak
