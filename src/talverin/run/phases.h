// The phases of a run that work on files, each one call that takes what it needs and returns
// what the next needs: scanning the text file into the unsorted word file (the count of words
// written), and collapsing the sorted word file into the word list. The sort step between them
// is sort_step.h. The run sequence, the benchmark's phase timer and the fuzz targets all call
// these, so they time and test the code a run runs.
#pragma once

#include <cstdint>
#include <string>

#include "talverin/failures/failure.h"
#include "talverin/files/text_line_file.h"
#include "talverin/run/sort_step.h"
#include "talverin/store/text_store.h"

namespace talverin {

// Writes the words of `text` into a new unsorted word file and closes both, the unsorted word
// file staying locked until the run ends; the number of words written. `store` is the one
// the text file's lines are charged to, and each of the files' phases charges its texts there.
std::int64_t ScanWords(TextStore& store, TextLineFile& text, const std::string& unsorted_word_file);

// Writes the word list from the sorted word file and closes both. A sorted word file that
// counts as missing fails as a missing one does, where it would be opened. After a failed sort
// command, a failure to open or read the sorted word file says how the command ended.
void CollapseSortedWords(TextStore& store, const std::string& sorted_word_file, const std::string& word_list,
                         const SortOutcome& sort);

}  // namespace talverin
