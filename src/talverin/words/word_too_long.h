// The failure of a word that does not fit the text store beside its line: "Out of string
// space", explained with the file and the number of the line, when the line is found again,
// the word's length and what the store had left. Only the failing path comes here, so the
// line is looked for by reading the word rule plainly, a byte at a time.
#pragma once

#include <cstddef>

#include "talverin/files/text_line_file.h"
#include "talverin/store/text_store.h"

namespace talverin {

// `text` is the file the line was read from, null when the line came from elsewhere; the line
// named is the first of its length that holds a word of the word's length, since one before
// it like that would have failed the same way.
[[noreturn]] void FailWordTooLong(const TextStore& store, const TextLineFile* text, std::size_t word_length,
                                  std::size_t line_length);

}  // namespace talverin
