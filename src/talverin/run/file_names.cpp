/*
 * Derives the names of a run's files by cutting the end off the command tail and appending fixed
 * suffixes, then checks those that name real files against the text file already open. Either step
 * ends the run through Fail when a name cannot be used.
 */
#include "talverin/run/file_names.h"

#include <initializer_list>

#include "base/platform/path_resolver.h"
#include "base/platform/posix_file.h"
#include "base/platform/system_text.h"
#include "base/text/shown_text.h"
#include "talverin/store/text_store.h"

namespace talverin {
namespace {

constexpr std::size_t kDroppedFromTail = 3;
constexpr std::string_view kUnsortedSuffix = "uw";
constexpr std::string_view kSortedSuffix = "sw";
constexpr std::string_view kWordListSuffix = "wrd";
// How the word list is named on the console; the file itself ends in kWordListSuffix.
constexpr std::string_view kWordListDisplaySuffix = "WRD";

std::string BaseName(std::string_view command_tail) {
  // A shorter tail would make the unsigned subtraction below wrap round, so it is refused first. A
  // tail of exactly three characters passes and leaves an empty base name.
  if (command_tail.size() < kDroppedFromTail) {
    Fail(ErrorNumber::kIllegalFunctionCall, Operation::kFormBaseName,
         "the command tail " + text::Quoted(command_tail) + " is shorter than " + std::to_string(kDroppedFromTail) +
             " characters, which the base name drops");
  }
  return std::string(command_tail.substr(0, command_tail.size() - kDroppedFromTail));
}

std::string DerivedName(const std::string& base_name, std::string_view suffix) {
  std::string name = base_name + std::string(suffix);
  CheckJoinedLength(name.size(), Operation::kFormFileNames);
  return name;
}

}  // namespace

FileNames FormFileNames(std::string_view command_tail) {
  FileNames names;
  // The dot stays in the base: BOOK.TXT gives "BOOK." and from it BOOK.uw, BOOK.sw, BOOK.wrd and,
  // for display, BOOK.WRD.
  names.base = BaseName(command_tail);
  names.unsorted_word_file = DerivedName(names.base, kUnsortedSuffix);
  names.sorted_word_file = DerivedName(names.base, kSortedSuffix);
  names.word_list = DerivedName(names.base, kWordListSuffix);
  names.word_list_display = DerivedName(names.base, kWordListDisplaySuffix);
  return names;
}

void RefuseNamesOfText(const FileNames& names, const TextLineFile& text) {
  for (const std::string* name : {&names.unsorted_word_file, &names.sorted_word_file, &names.word_list}) {
    const platform::ResolvedName resolved = platform::ResolveName(*name);
    platform::FileIdentity identity;
    // Comparing file identity rather than spelling also catches a link to the text file. A name
    // that leads to no file yet passes.
    if (resolved.exists && platform::IdentityOfPath(resolved.path, identity) && identity == text.identity()) {
      Fail(ErrorNumber::kFileAlreadyOpen, kUnsortedWordFileOperations.open,
           text::Quoted(*name) + " would be " + text::PathShown(platform::AbsolutePath(resolved.path)) +
               ", the text file itself");
    }
  }
}

}  // namespace talverin
