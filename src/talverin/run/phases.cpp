#include "talverin/run/phases.h"

#include "base/platform/path_resolver.h"
#include "base/platform/system_text.h"
#include "base/text/shown_text.h"
#include "talverin/words/duplicate_collapser.h"
#include "talverin/words/word_scanner.h"

namespace talverin {
namespace {

// A file taken over is emptied beside the work that fills its first block when the file that
// work reads is at least this large: below, the thread costs more than it hides (a 10 KB text:
// 1.58 -> 1.73 ms; a 1 MB text, the old files in the page cache: 6.60 -> 6.40 ms).
constexpr std::uint64_t kEmptiedBesideFrom = 512 * 1024;

TextLineFile::Emptying EmptyingBeside(const TextLineFile& read) {
  return read.RegularSize().value_or(0) >= kEmptiedBesideFrom ? TextLineFile::Emptying::kBesideFirstBlock
                                                              : TextLineFile::Emptying::kAtOnce;
}

void Collapse(TextStore& store, const std::string& sorted_word_file, const std::string& word_list,
              SortedWordFile sorted) {
  if (sorted == SortedWordFile::kCountsAsMissing) {
    Fail(ErrorNumber::kFileNotFound, kSortedWordFileOperations.open,
         "the sort command failed and left " +
             text::PathShown(platform::AbsolutePath(platform::ResolveName(sorted_word_file).path)) +
             " as an earlier run made it");
  }
  TextLineFile& sorted_words = TextLineFile::OpenForReading(store, sorted_word_file, kSortedWordFileOperations);
  TextLineFile& words = TextLineFile::OpenForWriting(word_list, kWordListOperations, EmptyingBeside(sorted_words));
  CollapseDuplicates(store, sorted_words, words);
  words.Close();
  sorted_words.Close();
}

}  // namespace

std::int64_t ScanWords(TextStore& store, TextLineFile& text, const std::string& unsorted_word_file) {
  std::int64_t number_of_words = 0;
  // Locked to the end of the run: another run of the same base name (book.txt and Book.txt)
  // would otherwise sort and collapse this run's words, or the other way round.
  TextLineFile& unsorted =
      TextLineFile::OpenForWritingLocked(unsorted_word_file, kUnsortedWordFileOperations, EmptyingBeside(text));
  WordScanner scanner(store, unsorted, number_of_words);
  scanner.ScanFile(text);
  unsorted.Close();
  text.Close();
  return number_of_words;
}

void CollapseSortedWords(TextStore& store, const std::string& sorted_word_file, const std::string& word_list,
                         const SortOutcome& sort) {
  if (sort.failure.empty()) return Collapse(store, sorted_word_file, word_list, sort.sorted);
  // The failure goes on to the entry point as it is, with the sort command's end added.
  try {
    Collapse(store, sorted_word_file, word_list, sort.sorted);
  } catch (Failure& failure) {
    const Operation operation = failure.operation();
    if (operation == kSortedWordFileOperations.open || operation == kSortedWordFileOperations.lines) {
      failure.AddToExplanation("; " + sort.failure);
    }
    throw;
  }
}

}  // namespace talverin
