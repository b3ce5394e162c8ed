// The in-memory radix sort of a table's records: sorts lines into unsigned byte order, a line
// that begins another first: the distinct lines of a table with an index, counted, or the
// lines a table without one holds (held_line.h). The lines come from the line reader and so
// never hold a NUL byte (LF text has its NULs escaped, see morvak/common/low_byte_escape.h),
// which lets a 0 byte stand for "the line has ended" in the keys (eight bytes of a line) the
// sort orders by, a byte at a time. A large array is split
// by its first byte and the parts sorted on several threads; the order is the same. Equal
// lines end up next to each other, in no particular order.
#pragma once

#include <span>
#include <vector>

#include "morvak/common/counted_line.h"
#include "morvak/common/threads.h"
#include "morvak/counting/held_line.h"

namespace morvak {

// Overwrites the lines' `scratch`; held lines keep their keys, from their first byte. A large
// array is sorted on `threads`' ForStage threads.
void RadixSortLines(std::span<CountedLine> lines, ThreadCount threads);
void RadixSortLines(std::span<HeldLine> lines, ThreadCount threads);
// Sorts the lines of several arrays into `sorted`, which has room for all of them; the
// arrays' `scratch` is overwritten. Each array is split by its lines' first two
// bytes on a thread of its own, straight into their places in `sorted`, and the groups are
// then sorted on threads. Held lines come with their keys from their first byte, as a table
// holds them.
void RadixSortLinesInto(const std::vector<std::span<CountedLine>>& parts, CountedLine* sorted, ThreadCount threads);
void RadixSortLinesInto(const std::vector<std::span<HeldLine>>& parts, HeldLine* sorted, ThreadCount threads);

}  // namespace morvak
