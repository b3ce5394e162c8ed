#include "talverin/run/sequence.h"

#include <cstdint>

#include "talverin/files/text_line_file.h"
#include "talverin/run/command_tail.h"
#include "talverin/run/file_names.h"
#include "talverin/run/phases.h"
#include "talverin/run/sort_step.h"

namespace talverin {
namespace {

constexpr std::string_view kBanner = "TALVERIN.EXE";
constexpr std::string_view kCountLabel = "NumberOfWords&:";
constexpr std::string_view kCreatingLabel = "Creating ";
constexpr std::string_view kCreatingEllipsis = " ...";

}  // namespace

// The failures keep this order: the text file is opened (a missing or unreadable one is
// reported first), then the base name and the names of the run are formed and refused when
// one would be the text file, all before any file is made; the sort command line is refused
// as too long only after the count line; a sorted word file the sort command left as it was
// fails as a missing one, after the "Creating" line.
void BuildWordList(Console& console, TextStore& store, std::string_view raw_tail) {
  console.SetForeground(Console::kBannerColour);
  console.WriteLine(kBanner);
  console.SetForeground(Console::kTextColour);

  Text command_tail(store);
  command_tail.Assign(TakeCommandTail(raw_tail), Operation::kTakeCommandTail);
  TextLineFile& text =
      TextLineFile::OpenForReading(store, command_tail.view(), kTextFileOperations, TypedCommandTail(raw_tail));
  const FileNames names = FormFileNames(command_tail.view());
  RefuseNamesOfText(names, text);
  const std::int64_t number_of_words = ScanWords(store, text, names.unsorted_word_file);

  console.Write(kCountLabel);
  console.WriteNumberLine(number_of_words);
  const SortOutcome sorted = RunSortStep(names.unsorted_word_file, names.sorted_word_file);

  console.Write(kCreatingLabel);
  console.Write(names.word_list_display);
  console.WriteLine(kCreatingEllipsis);
  CollapseSortedWords(store, names.sorted_word_file, names.word_list, sorted);
  TextLineFile::CloseAll();
}

}  // namespace talverin
