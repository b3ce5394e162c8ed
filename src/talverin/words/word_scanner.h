// Splits the lines of the text file into words (word_finder.h) and writes each, lower-cased,
// as a line of the unsorted word file. Nothing is kept from one line to the next, so no word
// spans two lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "talverin/files/text_line_file.h"
#include "talverin/store/text_store.h"
#include "talverin/words/parallel_scan.h"
#include "talverin/words/word_finder.h"

namespace talverin {

class WordScanner {
 public:
  // `number_of_words` grows by one for every word written. Words and their lower-cased copies
  // are charged to `store`, the store the lines scanned are charged to.
  // A large text file is scanned on as many threads as `scan_threads` allow (parallel_scan.h).
  WordScanner(TextStore& store, TextLineFile& unsorted_word_file, std::int64_t& number_of_words,
              const ScanThreads& scan_threads = {})
      : store_(store),
        unsorted_word_file_(unsorted_word_file),
        number_of_words_(number_of_words),
        scan_threads_(scan_threads) {}

  // Writes the line's words in the order they stand. The line, the pending word and its
  // lower-cased copy are held in the text store together while a word is written.
  void ScanLine(std::string_view line);
  // ScanLine for every line of `text` from where it stands to its end.
  void ScanFile(TextLineFile& text);

 private:
  // Writes the words of a text all of whose words fit the text store.
  template <WordFinder::Reach kReach>
  void WriteWords(std::string_view text);
  // `line` holds `word`; both are named when the word does not fit the store.
  void WriteWordCharged(std::string_view word, std::string_view line);

  TextStore& store_;
  TextLineFile& unsorted_word_file_;
  std::int64_t& number_of_words_;
  const ScanThreads scan_threads_;
  const TextLineFile* text_ = nullptr;  // the file ScanFile scans, if any
  WordFinder finder_;
  StoreCharge pending_word_charge_{&store_};
  StoreCharge lowered_copy_charge_{&store_};
};

}  // namespace talverin
