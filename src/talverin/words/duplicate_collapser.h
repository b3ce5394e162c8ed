// Copies the sorted word file to the word list, writing each stretch of neighbouring equal lines
// once. One pass, two lines held, no table of words seen: equal lines that the sort left
// apart are written once for each stretch. An empty sorted word file ends the run with
// "Input past end of file" at the first read. A large one is collapsed on several threads as
// far as its lines allow (parallel_collapse.h), with the same word list.
#pragma once

#include "talverin/files/text_line_file.h"
#include "talverin/store/text_store.h"
#include "talverin/words/file_parts.h"

namespace talverin {

// Parts of a megabyte: a part is collapsed faster than it is scanned, and larger parts hand
// over fewer times.
inline constexpr ScanThreads kCollapseThreads{512 << 10, 4 << 20, 3};

// The line held between reads is charged to `store`, the store the sorted word file's lines
// are charged to.
void CollapseDuplicates(TextStore& store, TextLineFile& sorted_word_file, TextLineFile& word_list,
                        const ScanThreads& threads = kCollapseThreads);

}  // namespace talverin
