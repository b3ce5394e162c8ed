// Collapsing a large sorted word file on several threads (file_parts.h): each thread takes,
// of its part's lines, each line that differs from the line after it (the part's last line
// compared with the next part's first) into memory, as the lines stand; the calling thread
// writes the parts to the word list in order, as WriteLines writes them. A line so taken is
// the last of a stretch of equal lines, so the word list is the one collapsing on one thread
// writes. Only plain lines with CR LF ends, short enough that two of them fit beside what the
// text store holds, are taken so; the first part that holds any other line, or whose next
// line is not such a line, ends the work on threads, and the caller collapses the rest from
// that part's first line on, as before. The file's last part is always left to the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "talverin/files/text_line_file.h"
#include "talverin/words/file_parts.h"

namespace talverin {

// Writes to `word_list` the collapsed lines of the leading parts of `sorted` that hold only
// plain lines of at most `longest_line` bytes; returns the offset in `sorted` of the first
// line left to the caller, 0 when none was taken. REQUIRES: nothing read from `sorted` yet.
std::uint64_t CollapsePlainPartsOnThreads(TextLineFile& sorted, TextLineFile& word_list, std::size_t longest_line,
                                          const ScanThreads& threads = {});

}  // namespace talverin
