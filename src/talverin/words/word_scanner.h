// Splits one line into words and writes each, lower-cased, as a line of the unsorted word
// file. A word is a longest stretch of the letters A-Z and a-z in which single apostrophes or
// hyphens may stand, each between two letters; every other byte separates words. Nothing is
// kept from one line to the next, so no word spans two lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "talverin/files/text_line_file.h"
#include "talverin/store/text_store.h"

namespace talverin {

class WordScanner {
 public:
  // `number_of_words` grows by one for every word written. Words and their lower-cased copies
  // are charged to `store`, the store the lines scanned are charged to.
  WordScanner(TextStore& store, TextLineFile& unsorted_word_file, std::int64_t& number_of_words)
      : store_(store), unsorted_word_file_(unsorted_word_file), number_of_words_(number_of_words) {}

  // Writes the line's words in the order they stand. The line, the pending word and its
  // lower-cased copy are held in the text store together while a word is written.
  void ScanLine(std::string_view line);
  // ScanLine for every line of `text` from where it stands to its end.
  void ScanFile(TextLineFile& text);

 private:
  // How far past a text's end its bytes may be read: not at all, or a 64-byte window.
  enum class Reach { kTextOnly, kWindowBeyond };

  template <Reach kReach>
  void LowerAndClassify(std::string_view text);
  template <Reach kReach, typename OnWindow, typename OnWord>
  void ForEachWord(std::string_view text, OnWindow on_window, OnWord on_word);
  // Writes the words of a text all of whose words fit the text store.
  template <Reach kReach>
  void WriteWords(std::string_view text);
  // `line` holds `word`; both are named when the word does not fit the store.
  void WriteWordCharged(std::string_view word, std::string_view line);

  TextStore& store_;
  TextLineFile& unsorted_word_file_;
  std::int64_t& number_of_words_;
  const TextLineFile* text_ = nullptr;  // the file ScanFile scans, if any
  // The text being scanned, lower-cased, and the masks of its windows; reused for every text,
  // so scanning allocates only when a text is longer than any before it.
  std::string lowered_;
  std::vector<std::uint64_t> classes_;
  StoreCharge pending_word_charge_{&store_};
  StoreCharge lowered_copy_charge_{&store_};
};

}  // namespace talverin
