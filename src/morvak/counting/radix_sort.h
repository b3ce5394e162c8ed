// The in-memory radix sort of counted lines, the records of a table: sorts distinct lines into
// unsigned byte order, a line that begins another first. The lines
// come from the line reader and so never hold a NUL byte (LF text has its NULs escaped, see
// morvak/common/low_byte_escape.h), which lets a 0 byte stand for "the line has ended" in the
// keys (eight or sixteen bytes) the sort orders by, a byte at a time.
// A large array is split by its first byte and the parts sorted on several threads; the
// order is the same.
#pragma once

#include <span>
#include <vector>

#include "morvak/common/counted_line.h"
#include "morvak/common/threads.h"

namespace morvak {

// What the lines' counts are: any, or one each (the lines of a table without an index). Lines
// counted once lend their counts to the sort as room for keys twice as long, which spares
// most lines of such a table a second look at their bytes; they are set back to one after.
enum class Counts { kAny, kAllOne };

// A large array is sorted on `threads`' ForStage threads.
void RadixSortLines(std::span<CountedLine> lines, ThreadCount threads, Counts counts = Counts::kAny);
// Sorts the lines of several arrays into `sorted`, which has room for all of them; the
// arrays' `scratch` is overwritten, and with Counts::kAllOne their counts too. Each array is
// split by its lines' first two bytes on a thread of its own, straight into their places in
// `sorted`, and the groups are then sorted on threads.
void RadixSortLinesInto(const std::vector<std::span<CountedLine>>& parts, CountedLine* sorted, ThreadCount threads,
                   Counts counts = Counts::kAny);

}  // namespace morvak
