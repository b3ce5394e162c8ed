// Where a file can be cut into pieces whose lines can be cut apart independently, one piece
// per thread. A CR that does not directly follow an LF ends a line whatever came before it,
// so a piece may start just after such a CR, or after the LF directly behind it, which
// belongs to no line. Every line of the file then lies whole in one piece, and a reader that
// starts at a piece's start cuts the lines the file's own reader would. In the LF format a
// piece starts just after an LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "morvak/planning/input_file.h"

namespace morvak {

// The pieces' starts, in order, then `size`: at most `pieces` + 1 offsets, fewer when the file
// has too few places to cut (a single piece, {0, size}, when it has none). The pieces are near
// equal in size; the search for each cut goes on from where the last one stopped, so the file
// is read at most once.
std::vector<std::uint64_t> PieceBounds(const InputFile& file, std::uint64_t size, std::size_t pieces);

}  // namespace morvak
