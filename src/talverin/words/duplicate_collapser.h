// Copies the sorted word file to the word list, writing each stretch of neighbouring equal lines
// once. One pass, two lines held, no table of words seen: equal lines that the sort left
// apart are written once for each stretch. An empty sorted word file ends the run with
// "Input past end of file" at the first read.
#pragma once

#include "talverin/files/text_line_file.h"
#include "talverin/store/text_store.h"

namespace talverin {

// The line held between reads is charged to `store`, the store the sorted word file's lines
// are charged to.
void CollapseDuplicates(TextStore& store, TextLineFile& sorted_word_file, TextLineFile& word_list);

}  // namespace talverin
