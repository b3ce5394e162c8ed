// Writes the lines of line tables that spilled nothing straight from memory, in the output's
// shape. One table is sorted in place. The held lines of several tables without an index are
// gathered by joining the tables' arrays into one, their pages moved, and sorted there at once,
// on every thread. The counted lines of several are gathered into a new array while it takes a
// small share of the budget; beyond, each table is sorted in place on a thread of its own and
// the sorted tables are merged as they are written, which takes no memory beside theirs. The
// order by count needs every line at once, and is always gathered.
#pragma once

#include <cstddef>
#include <span>

#include "morvak/common/file_writer.h"
#include "morvak/common/output_shape.h"
#include "morvak/common/threads.h"
#include "morvak/counting/line_table.h"

namespace morvak {

void WriteTables(std::span<LineTable* const> tables, OutputShape shape, std::size_t memory_budget, ThreadCount threads,
                 FileWriter& output);

// Whether the tables' lines, gathered into one array when there are several, and the places
// that order them by count fit the budget beside the tables.
bool OrderByCountFits(std::span<LineTable* const> tables, std::size_t memory_budget);

}  // namespace morvak
