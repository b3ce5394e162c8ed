// The bounded-memory sort: sorts every line of an input into a writer, each line written as
// often as it occurred, or as the output's shape says (output_shape.h), within the memory
// budget whatever the input's size.
// Lines are counted in line tables (without an index where samples of the file say that its
// lines seldom repeat, line_table.h); when a table reaches its memory budget it is sorted and
// spilled, and at the end all spills are merged, in several passes when there are more
// than the budget can read at once. A large regular file is cut into pieces that are counted
// on several threads at once, each in a table of its own with its share of the budget; the
// result is the same. A file whose lines seldom repeat is mapped when it fits the budget, and
// its tables keep the places of its lines there rather than copies. Reading and merging are
// counted in `progress`. This file only conducts
// the stages: the plan (count_plan.h), the counting (piece_count.h), and the writing of tables
// (tables_output.h) or of merged spills (spills_output.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/lines/line_ends.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/output_shape.h"
#include "morvak/common/progress.h"
#include "morvak/common/threads.h"
#include "morvak/counting/line_table.h"
#include "morvak/planning/input_file.h"

namespace morvak {

// How a sort runs, one value handed down to every stage: nothing below reads a setting of
// its own. The sort command (sort_command.h) fills in what its caller left unset.
struct SortSettings {
  std::size_t memory_budget = 0;  // 0 at the job's door: the default for the input's size
  std::string spill_directory;  // "" at the job's door: the output's directory
  // The largest block of the input's reader and of the output's writer; 0: BufferSizeFor the
  // budget. The job sets BlockSizeFor the budget and the input.
  std::size_t block_size = 0;
  ThreadCount threads;  // at most this many threads at once
  OutputShape shape;
  lines::LineFormat line_format = lines::LineFormat::kCarriageReturn;  // of the input; the shape ends the output's lines

  // What only tests set, so that small inputs take the paths large ones take.
  struct ForTests {
    // At most this many pieces are counted at once, taken without looking at samples; 0 for
    // as many as the processor has cores, up to a fixed limit and so that each piece's table
    // gets a fair share of the budget.
    std::size_t counting_threads = 0;
    // A piece is never smaller than this, so a small input is counted on one thread.
    std::uint64_t smallest_piece = std::uint64_t{4} << 20;
    // Whether the tables keep an index; unset: judged from samples of a file cut into
    // pieces, else they do.
    std::optional<Repeats> repeats = std::nullopt;
  } for_tests;
};

void SortInBoundedMemory(InputFile& input, const SortSettings& settings, FileWriter& output, Progress& progress);

}  // namespace morvak
