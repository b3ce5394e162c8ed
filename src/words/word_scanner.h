// Splits one line into words and writes each, lower-cased, as a line of the unsorted word
// file. A word is a longest stretch of the letters A-Z and a-z in which single apostrophes or
// hyphens may stand, each between two letters; every other byte separates words. Nothing is
// kept from one line to the next, so no word spans two lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/text_line_file.h"
#include "textio/text_store.h"

namespace talverin {

// True for the 52 ASCII letters only.
bool IsLetter(unsigned char byte);
// A copy with A-Z replaced by a-z; every other byte, 0x80-0xFF included, unchanged.
std::string LowerCase(std::string_view text);

class WordScanner {
 public:
  // `number_of_words` grows by one for every word written.
  WordScanner(TextLineFile& unsorted_word_file, std::int64_t& number_of_words)
      : unsorted_word_file_(unsorted_word_file), number_of_words_(number_of_words) {}

  // Writes the line's words in the order they stand. The line, the pending word and its
  // lower-cased copy are held in the text store together while a word is written.
  void ScanLine(std::string_view line);

 private:
  void MarkWordBytes(std::string_view line);
  void WriteWordCharged(std::string_view word);

  TextLineFile& unsorted_word_file_;
  std::int64_t& number_of_words_;
  // The line lower-cased and one bit per byte telling the bytes of words (with a zero piece
  // on either side); reused for every line, so scanning allocates only when a line is longer
  // than any before it.
  std::string lowered_;
  std::vector<std::uint64_t> word_bytes_;
  std::vector<std::uint64_t> joiners_;
  std::vector<std::uint32_t> starts_;  // where the line's words start and end
  std::vector<std::uint32_t> ends_;
  StoreCharge pending_word_charge_;
  StoreCharge lowered_copy_charge_;
};

}  // namespace talverin
