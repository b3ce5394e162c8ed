// How the input is counted: in one table, or cut into pieces that are counted on several
// threads at once, each in a table of its own with its share of the memory budget. A piece is
// never smaller than `smallest_piece`, so a small input is counted on one thread, and the
// processors and the limit on open files are asked only for an input of several pieces. For
// a file cut into pieces, samples of it (piece_plan.h) say whether that pays and how large
// the tables grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "morvak/common/threads.h"
#include "morvak/counting/line_table.h"
#include "morvak/planning/input_file.h"

namespace morvak {

// Where to cut the file into pieces (nothing: it is counted in one table), how many distinct
// lines each table is expected to hold (0: not known) and the bytes of each.
struct CountPlan {
  std::vector<std::uint64_t> bounds;
  std::size_t lines_per_table = 0;
  std::size_t line_size = 0;
  Repeats repeats = Repeats::kOften;
};

// `counting_threads`: at most this many pieces; 0 for as many as the processor has cores, up
// to a fixed limit and so that each piece's table gets a fair share of the budget. A number
// given is taken as it is, without looking at samples.
CountPlan PlanCount(const InputFile& input, std::size_t memory_budget, ThreadCount threads,
                    std::uint64_t smallest_piece, std::size_t counting_threads);

}  // namespace morvak
