// Copies the sorted word file to the word list, writing each stretch of neighbouring equal lines
// once. One pass, two lines held, no table of words seen: equal lines that the sort left
// apart are written once for each stretch. An empty sorted word file ends the run with
// "Input past end of file" at the first read.
#pragma once

#include "talverin/files/text_line_file.h"

namespace talverin {

void CollapseDuplicates(TextLineFile& sorted_word_file, TextLineFile& word_list);

}  // namespace talverin
