// Writes the lines of several tables, each sorted on its own, as one sorted sequence in a
// record layout, without gathering them into one array first: the sequence is cut into
// segments at lines of the largest table, each table's share of a segment found by binary
// search, and the segments are merged and their bytes made on several threads, each into
// buffers of its own, while the segments made before are written in order. A line that
// several tables hold is joined into one, its counts added. Two batches of segments are held
// at once, their buffers within a small share of the memory budget; a segment whose bytes
// would outgrow its buffer many times over (a line written very many times) is handed to the
// output line by line. A refused write fails as FileWriter reports it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "morvak/common/counted_line.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/line_records.h"
#include "morvak/common/threads.h"
#include "morvak/counting/held_line.h"

namespace morvak {

// REQUIRES: each table's lines are distinct and in byte order.
void WriteMergedTables(const std::vector<std::span<const CountedLine>>& tables, LineLayout layout,
                       std::size_t memory_budget, ThreadCount threads, FileWriter& output);
// The same for the held lines of tables without an index, each counted once: equal lines
// next to each other in a table are joined too.
void WriteMergedTables(const std::vector<std::span<const HeldLine>>& tables, LineLayout layout,
                       std::size_t memory_budget, ThreadCount threads, FileWriter& output);

}  // namespace morvak
