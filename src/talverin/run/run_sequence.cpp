/*
 * Drives a run from the raw command tail to the word list: the input is scanned into an unsorted
 * file, that is sorted into a second file, and the second is collapsed into the list. The phases
 * pass the words on through these files, whose names are derived afresh from the base name
 * wherever they are needed. The word count travels in number_of_words_, and the sort step's
 * verdict is handed on as an argument.
 */
#include "talverin/run/run_sequence.h"

#include <initializer_list>

#include "base/platform/path_resolver.h"
#include "base/platform/system_text.h"
#include "talverin/failures/explanation.h"
#include "talverin/files/text_line_file.h"
#include "talverin/files/text_store.h"
#include "talverin/run/command_tail.h"
#include "talverin/run/sort_step.h"
#include "talverin/words/duplicate_collapser.h"
#include "talverin/words/word_scanner.h"

namespace talverin {
namespace {

std::string DerivedName(const std::string& base_name, std::string_view suffix) {
  std::string name = base_name + std::string(suffix);
  CheckJoinedLength(name.size(), CallSite::current());
  return name;
}

// The input must never be overwritten: a derived name that is the input file itself (a name
// ending in WRD, a link) ends the run before any file is created.
void RefuseDerivedNamesOf(const TextLineFile& input, const std::string& base_name, CallSite site) {
  for (const std::string_view suffix : {kUnsortedSuffix, kSortedSuffix, kWordListSuffix}) {
    const platform::ResolvedName resolved = platform::ResolveName(DerivedName(base_name, suffix));
    platform::FileIdentity identity;
    // IdentityOfPath fills identity, so the comparison has to stand last; a name with no file
    // behind it yet stops at the first test.
    if (resolved.exists && platform::IdentityOfPath(resolved.path, identity) && identity == input.identity()) {
      Fail(ErrorNumber::kFileAlreadyOpen, site,
           Quoted(DerivedName(base_name, suffix)) + " would be " + platform::AbsolutePath(resolved.path) +
               ", the text file itself");
    }
  }
}

}  // namespace

void RunSequence::Run(std::string_view raw_tail) {
  console_.SetForeground(Console::kBannerColour);
  console_.WriteLine(kBanner);
  console_.SetForeground(Console::kTextColour);

  Text command_tail;
  command_tail.Assign(TakeCommandTail(raw_tail));
  // ScanInput hands this member to the scanner as its count, so it is zeroed before the scan and
  // printed only after it.
  number_of_words_ = 0;
  ScanInput(command_tail.view());

  console_.Write(kCountLabel);
  console_.WriteNumberLine(number_of_words_);

  const std::string base_name = FormBaseName(command_tail.view());
  // The sort step needs the unsorted file finished, and ScanInput has closed it by now.
  const SortedWordFile sorted = SortStep(DerivedName(base_name, kUnsortedSuffix), DerivedName(base_name, kSortedSuffix));
  CollapseSortedWords(base_name, sorted);
  TextLineFile::CloseAll();
}

void RunSequence::ScanInput(std::string_view command_tail) {
  // Opened before the base name is formed, so an input that cannot be opened is reported ahead of
  // any trouble with the names.
  TextLineFile& input = TextLineFile::OpenForReading(command_tail);
  const std::string base_name = FormBaseName(command_tail);
  // Must come before the OpenForWriting below, which would otherwise open the input itself for
  // writing when the unsorted name leads to it.
  RefuseDerivedNamesOf(input, base_name, CallSite::current());
  TextLineFile& unsorted = TextLineFile::OpenForWriting(DerivedName(base_name, kUnsortedSuffix));
  WordScanner scanner(unsorted, number_of_words_);
  scanner.ScanFile(input);
  unsorted.Close();
  input.Close();
}

void RunSequence::CollapseSortedWords(const std::string& base_name, SortedWordFile sorted_word_file) {
  console_.Write(kCreatingLabel);
  console_.Write(DerivedName(base_name, kWordListDisplaySuffix));
  console_.WriteLine(kCreatingEllipsis);
  // A sorted word file that counts as missing fails as a missing one does, at the same site.
  const CallSite open_sorted = CallSite::current();
  // Tested before either file is opened, so words left by an earlier run are not collapsed and the
  // word list is not touched.
  if (sorted_word_file == SortedWordFile::kCountsAsMissing) {
    Fail(ErrorNumber::kFileNotFound, open_sorted,
         "the sort command failed and left " +
             platform::AbsolutePath(platform::ResolveName(DerivedName(base_name, kSortedSuffix)).path) +
             " as an earlier run made it");
  }
  TextLineFile& sorted = TextLineFile::OpenForReading(DerivedName(base_name, kSortedSuffix), open_sorted);
  TextLineFile& word_list = TextLineFile::OpenForWriting(DerivedName(base_name, kWordListSuffix));
  DuplicateCollapser(sorted, word_list);
  word_list.Close();
  sorted.Close();
}

}  // namespace talverin
