/*
 * Scans the text named by the command tail into an unsorted word file and prints the word count.
 * Run passes the tail to ScanInput and gets the count back through number_of_words_, so the total
 * appears only after a complete scan.
 */
#include "app/run_sequence.h"

#include <initializer_list>

#include "app/command_tail.h"
#include "platform/path_resolver.h"
#include "textio/text_line_file.h"
#include "textio/text_store.h"
#include "words/word_scanner.h"

namespace talverin {
namespace {

// The input must never be overwritten: a derived name that is the input file itself (a name
// ending in WRD, a link) ends the run before any file is created.
void RefuseDerivedNamesOf(const TextLineFile& input, const std::string& base_name, CallSite site) {
  for (const std::string_view suffix : {kUnsortedSuffix, kSortedSuffix, kWordListSuffix}) {
    const platform::ResolvedName resolved = platform::ResolveName(base_name + std::string(suffix));
    platform::FileIdentity identity;
    // Identities are compared, not spellings, so a link to the input is caught; a name that does
    // not exist yet passes.
    if (resolved.exists && platform::IdentityOfPath(resolved.path, identity) && identity == input.identity()) {
      Fail(ErrorNumber::kFileAlreadyOpen, site);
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
  number_of_words_ = 0;
  ScanInput(command_tail.view());

  console_.Write(kCountLabel);
  console_.WriteNumberLine(number_of_words_);
  TextLineFile::CloseAll();
}

void RunSequence::ScanInput(std::string_view command_tail) {
  TextLineFile& input = TextLineFile::OpenForReading(command_tail);
  const std::string base_name = FormBaseName(command_tail);
  // Needs the input open for its identity, and must precede opening the derived name for writing.
  RefuseDerivedNamesOf(input, base_name, CallSite::current());
  TextLineFile& unsorted = TextLineFile::OpenForWriting(base_name + std::string(kUnsortedSuffix));
  WordScanner scanner(unsorted, number_of_words_);
  while (!input.AtEnd()) scanner.ScanLine(input.ReadLine());
  // A Failure thrown while scanning skips both closes, leaving them to CloseAll in main's handler.
  unsorted.Close();
  input.Close();
}

}  // namespace talverin
