// Scanning a large text file on several threads (file_parts.h): each part is read and scanned
// on a thread of its own into memory, and the parts' words are written to the unsorted word
// file in order, by the calling thread, as the file's own WriteLines would write them. Only
// lines that cannot fail or need a closer look are scanned so: the plain lines of the fast
// path (no NUL, Ctrl-Z or LF, ended by a CR, short enough that no word of theirs can overfill
// the text store). The first part that holds any other line ends the scanning on threads,
// and the caller scans the rest of the file, from that part's first line, one line after
// another as before, so every failure and the files it leaves are those of a scan on one
// thread. The file's last part is always left to the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "talverin/files/text_line_file.h"
#include "talverin/words/file_parts.h"

namespace talverin {

// Writes the words of the leading parts of `text` that hold only plain lines of at most
// `longest_line` bytes to `unsorted`, adding their number to `number_of_words`; returns the
// offset in `text` of the first line left to the caller, 0 when none was scanned. Nothing is
// scanned on threads when PlanParts gives no plan or when `longest_line` is shorter than the
// stretches the parts are scanned in. REQUIRES: nothing read from `text` yet.
std::uint64_t ScanPlainPartsOnThreads(TextLineFile& text, TextLineFile& unsorted, std::size_t longest_line,
                                      std::int64_t& number_of_words, const ScanThreads& threads = {});

}  // namespace talverin
