// Counting the lines of one piece of the input (or the whole of it) in a line table: when the
// table reaches its memory budget it is sorted and spilled, and counting goes on in the
// emptied table. A piece's spills all go to a spill file of its own, made at its first spill.
// CountOnThreads counts several pieces at once, each on a thread of its own. A table without an
// index over a piece that is mapped keeps the place of each line cut whole from the reader's
// block rather than a copy of it; a table that spills gives the mapped pages of its lines back.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/lines/line_ends.h"
#include "base/lines/line_reader.h"
#include "morvak/counting/line_table.h"
#include "morvak/spills/spill_file.h"

namespace morvak {

using SpillFiles = std::vector<std::unique_ptr<SpillFile>>;

// The lines one piece has counted: those in its table, and the spills it wrote before.
struct PieceCount {
  // The input block and a spill's writer take BufferSizeFor the budget, at most `largest_block`.
  PieceCount(std::size_t memory_budget, Repeats repeats, ThreadCount threads, std::size_t largest_block);
  LineTable table;
  ThreadCount threads;  // the sort's, for sorting the table and writing its spills
  std::unique_ptr<SpillFile> spill_file;
  std::size_t buffer_size;  // of the input block and of a spill's writer
  Spills spills;
  // The bytes the piece's source hands out, mapped, from its first on (empty: not mapped), and
  // how far into them the table's lines held in place reach and the pages given back do.
  std::string_view mapped;
  std::size_t held_in_place_to = 0;
  std::size_t released_to = 0;
};

// Writes the table's lines, sorted, as a spill in `directory` and empties the table.
void SpillTable(PieceCount& count, const std::string& directory);

// Counts every line of `input` into `count`, spilling into `spill_directory` as the table fills.
void CountLines(lines::BlockSource& input, lines::LineFormat format, const std::string& spill_directory,
                PieceCount& count);

// What the pieces expect to hold, from the plan: each table is reserved for it before counting.
struct TableSize {
  std::size_t lines = 0;  // 0: not known
  std::size_t line_size = 0;
};

// Counts sources[i] into counts[i], each on a thread of its own, and gives each piece's
// failure, or none.
std::vector<std::exception_ptr> CountOnThreads(std::span<lines::BlockSource* const> sources,
                                               std::span<const std::unique_ptr<PieceCount>> counts,
                                               TableSize expected, lines::LineFormat format,
                                               const std::string& spill_directory);

// Every spill of the pieces, their tables spilled too and given up, so that a merge has the
// memory, and the spill files that hold them.
struct CountedSpills {
  Spills spills;
  SpillFiles files;
};
CountedSpills SpillEveryPiece(std::vector<std::unique_ptr<PieceCount>>& counts, const std::string& spill_directory);

}  // namespace morvak
