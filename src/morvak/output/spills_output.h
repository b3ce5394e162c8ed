// Writes the lines of spills, merged, in the output's shape, within a memory budget: in passes
// first when there are more spills than one merge reads (merge_passes.h). For the order by
// count the merged lines are gathered by count, half the budget for the merge and half for
// holding them; when they do not fit, the spills ordered by count that hold them, written to
// the merge file that the lines merged are not in, are merged in turn.
#pragma once

#include <cstddef>

#include "morvak/common/file_writer.h"
#include "morvak/common/output_shape.h"
#include "morvak/common/progress.h"
#include "morvak/spills/merge_passes.h"
#include "morvak/spills/spill_file.h"

namespace morvak {

void WriteSpills(Spills& spills, MergeFiles& files, OutputShape shape, std::size_t memory_budget, ThreadCount threads,
                 FileWriter& output, Progress& progress);

}  // namespace morvak
