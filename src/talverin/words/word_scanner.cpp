#include "talverin/words/word_scanner.h"

#include "talverin/words/parallel_scan.h"
#include "talverin/words/word_too_long.h"

namespace talverin {

void WordScanner::ScanLine(std::string_view line) {
  // The pending word and its lower-cased copy are at most as long as the line: when even two
  // texts of the line's length fit beside what the store holds, no word of this line can
  // overfill the store, and its charges need not be taken one word at a time.
  if (!store_.CanHold(2, line.size())) {
    finder_.ForEachWord<WordFinder::Reach::kTextOnly>(
        line, [] {}, [&](const char* word, std::size_t length) { WriteWordCharged(std::string_view(word, length), line); });
    return;
  }
  WriteWords<WordFinder::Reach::kTextOnly>(line);
}

template <WordFinder::Reach kReach>
void WordScanner::WriteWords(std::string_view text) {
  TextLineFile::PaddedLineWriter out(unsorted_word_file_);
  const std::int64_t words = finder_.WriteWords<kReach>(out, text);
  out.Finish();
  number_of_words_ += words;
}

void WordScanner::ScanFile(TextLineFile& text) {
  text_ = &text;
  // Most lines are plain, lie whole in the block just read and are scanned together, straight
  // from the block, a stretch of them at a time; the rest one by one. A line in a stretch, its
  // pending word and the word's lower-cased copy, three texts at most of the line's length,
  // must fit beside what the store holds, so that no word of the stretch needs its own
  // charge; a longer line is read and scanned on its own.
  constexpr std::size_t kTextsPerLine = 3;
  constexpr std::size_t kStretch = WordFinder::kStretch;
  // A large file's leading plain lines are scanned on several threads first.
  const std::uint64_t scanned_to = ScanPlainPartsOnThreads(text, unsorted_word_file_, store_.LongestHeld(kTextsPerLine),
                                                           number_of_words_, scan_threads_);
  if (scanned_to != 0) text.ContinueAt(scanned_to);
  while (!text.AtEnd()) {
    ScanLine(text.ReadLine());
    for (;;) {
      const std::string_view lines = text.TakePlainStretch(kTextsPerLine, kStretch);
      if (lines.empty()) break;
      WriteWords<WordFinder::Reach::kWindowBeyond>(lines);
    }
  }
}

// The word is already lower-cased; the copy is charged as the store counts it.
void WordScanner::WriteWordCharged(std::string_view word, std::string_view line) {
  if (!store_.CanHold(2, word.size())) {
    FailWordTooLong(store_, text_, word.size(), line.size());
  }
  pending_word_charge_.Hold(word.size(), Operation::kHoldWord);
  lowered_copy_charge_.Hold(word.size(), Operation::kHoldWord);
  ++number_of_words_;
  unsorted_word_file_.WriteLine(word);
  lowered_copy_charge_.Release();
  pending_word_charge_.Release();
}

}  // namespace talverin
