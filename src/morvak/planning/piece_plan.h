// Whether counting a file in pieces, each in a table of its own with its share of the memory
// budget, pays. It does when lines repeat a lot (the tables stay small) and when nearly every
// line is new (no line is held twice); it does not when many distinct lines recur all over
// the file: then every piece's table holds most of them, and tables that one table would
// have held in memory spill to disk. Told apart by two small samples, from the start and
// the middle of the file: their distinct lines and how many the two share estimate how many
// distinct lines the file has (the capture-recapture estimate) and so how large the tables
// grow, which also lets each table start near the size it will reach, and whether its lines
// repeat so seldom that it is better off without an index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "morvak/common/threads.h"
#include "morvak/counting/line_table.h"
#include "morvak/planning/input_file.h"

namespace morvak {

struct PiecesOutlook {
  bool count_in_pieces;
  // The lines a piece's table is expected to hold, and one table of the whole file: the
  // distinct ones, or every line read for a table whose lines repeat seldom.
  std::size_t lines_per_piece;
  std::size_t lines_in_file;
  Repeats repeats_in_piece;
  Repeats repeats_in_file;
  // The bytes a line takes in the file, on average, its line end included.
  std::size_t line_size;
};

// `bounds` are the pieces' starts and the file's end, as PieceBounds gives them. The samples
// are taken on two threads when `threads` allows two at once.
PiecesOutlook LookAtPieces(const InputFile& input, const std::vector<std::uint64_t>& bounds, std::size_t memory_budget,
                           ThreadCount threads);

}  // namespace morvak
