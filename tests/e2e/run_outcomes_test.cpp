// Whole runs of the built talverin: typed arguments and input files in, then the exact bytes
// of redirected standard output, every file of the working directory, and the exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "console_lines.h"
#include "e2e_fixture.h"
#include "talverin/failures/failure_report.h"

namespace talverin::tests {
namespace {

using Files = std::map<std::string, std::string>;

// Seven words: the apostrophe and the hyphen join, so "Dog's" and "dog-house" count as one word
// each, while the comma and the full stop belong to none.
const std::string kText = "The cat\r\nthe Dog's dog-house, THE cat.\r\n";
const std::string kUnsorted = Lines({"the", "cat", "the", "dog's", "dog-house", "the", "cat"});
// Byte order puts "dog's" before "dog-house", because the apostrophe (0x27) comes before the
// hyphen (0x2D).
const std::string kSorted = Lines({"cat", "cat", "dog's", "dog-house", "the", "the", "the"});
// The sorted words with each run of equal neighbours made one: seven lines become four.
const std::string kWordList = Lines({"cat", "dog's", "dog-house", "the"});
const std::string kWord = Lines({"word"});

struct Outcome {
  const char* name;
  std::vector<std::string> arguments;
  Files inputs;                       // put in the working directory before the run
  // An empty string is not the same as an absent one: it makes an empty sorted word file, and the
  // run ends with "Input past end of file" instead of "File not found".
  std::optional<std::string> sorted;  // what the stand-in sort leaves; nothing when absent
  std::string output;                 // standard output, the report's address masked
  Files files;                        // every file of the working directory afterwards
  int exit_status = 0;
  // For what a map of names and bytes cannot make, such as a directory in place of the input file.
  std::function<void(const World&)> setup = nullptr;
};

void PrintTo(const Outcome& c, std::ostream* os) { *os << c.name; }

// Only adds: insert keeps the entry already there when both maps hold a name, so `more` cannot
// replace the bytes of a file in `files`.
Files With(Files files, const Files& more) {
  files.insert(more.begin(), more.end());
  return files;
}

const Files kBook = {{"book.txt", kText}};
const Files kBookRun = With(kBook, {{"BOOK.uw", kUnsorted}, {"BOOK.sw", kSorted}, {"BOOK.wrd", kWordList}});
const std::string kCompleteOutput = kBanner + Count(7) + Creating("BOOK.WRD");

// The base name is the command tail in capitals less its last three characters, whatever they are:
// "book.txt" gives "BOOK.", "book.c" gives "BOO", and "abc" gives nothing, so its files are plain
// uw, sw and wrd. The endings are in small letters on disk, while the "Creating" line shows the
// whole name in capitals.
std::vector<Outcome> Outcomes() {
  // 55 letters and ".txt" make the longest tail whose sort command line still fits 124 characters:
  // "morvak " is 7, the two names are 58 each and the blank between them is 1. One letter more
  // lengthens both names and gives 126.
  const std::string tail59(55, 'a');
  const std::string tail60(56, 'a');
  return {
      {"CompleteRun", {"book.txt"}, kBook, kSorted, kCompleteOutput, kBookRun},
      {"LeadingBlanksAndSmallLetters", {" ", "Book.Txt"}, kBook, kSorted, kCompleteOutput, kBookRun},
      {"SortLeavesNoSortedFile", {"book.txt"}, kBook, std::nullopt,
       kBanner + Count(7) + Creating("BOOK.WRD") + Report("File not found"), With(kBook, {{"BOOK.uw", kUnsorted}}),
       255},
      {"SortLeavesEqualLinesApart", {"book.txt"}, kBook, Lines({"cat", "the", "cat"}), kCompleteOutput,
       With(kBook, {{"BOOK.uw", kUnsorted}, {"BOOK.sw", Lines({"cat", "the", "cat"})}, {"BOOK.wrd", Lines({"cat", "the", "cat"})}})},
      {"OldSortedFileIsCollapsed", {"book.txt"}, With(kBook, {{"BOOK.sw", Lines({"old", "old"})}}), std::nullopt,
       kCompleteOutput, With(kBook, {{"BOOK.uw", kUnsorted}, {"BOOK.sw", Lines({"old", "old"})}, {"BOOK.wrd", Lines({"old"})}})},
      {"PreviousWordListReplaced", {"book.txt"}, With(kBook, {{"BOOK.wrd", Lines({"stale", "words", "here"})}}), kSorted,
       kCompleteOutput, kBookRun},
      {"NoWords", {"book.txt"}, {{"book.txt", "12 34\r\n--\r\n"}}, "",
       kBanner + Count(0) + Creating("BOOK.WRD") + Report("Input past end of file"),
       {{"book.txt", "12 34\r\n--\r\n"}, {"BOOK.uw", ""}, {"BOOK.sw", ""}, {"BOOK.wrd", ""}}, 255},
      {"TailWithoutExtension", {"book"}, {{"book", "Word\r\n"}}, kWord, kBanner + Count(1) + Creating("BWRD"),
       {{"book", "Word\r\n"}, {"Buw", kWord}, {"Bsw", kWord}, {"Bwrd", kWord}}},
      {"ShortExtension", {"book.c"}, {{"book.c", "Word\r\n"}}, kWord, kBanner + Count(1) + Creating("BOOWRD"),
       {{"book.c", "Word\r\n"}, {"BOOuw", kWord}, {"BOOsw", kWord}, {"BOOwrd", kWord}}},
      {"ThreeCharacterTail", {"abc"}, {{"abc", "Word\r\n"}}, kWord, kBanner + Count(1) + Creating("WRD"),
       {{"abc", "Word\r\n"}, {"uw", kWord}, {"sw", kWord}, {"wrd", kWord}}},
      {"TrailingBlankIsPartOfTheTail", {"book.txt "}, {{"book.txt ", "Word\r\n"}}, kWord,
       kBanner + Count(1) + Creating("BOOK.TWRD"),
       {{"book.txt ", "Word\r\n"}, {"BOOK.Tuw", kWord}, {"BOOK.Tsw", kWord}, {"BOOK.Twrd", kWord}}},
      {"TailOf59Characters", {tail59 + ".txt"}, {{tail59 + ".txt", "Word\r\n"}}, kWord,
       kBanner + Count(1) + Creating(std::string(55, 'A') + ".WRD"),
       {{tail59 + ".txt", "Word\r\n"}, {std::string(55, 'A') + ".uw", kWord}, {std::string(55, 'A') + ".sw", kWord},
        {std::string(55, 'A') + ".wrd", kWord}}},
      {"TailOf60CharactersStartsNoSort", {tail60 + ".txt"}, {{tail60 + ".txt", "Word\r\n"}}, kWord,
       kBanner + Count(1) + Report("Illegal function call"),
       {{tail60 + ".txt", "Word\r\n"}, {std::string(56, 'A') + ".uw", kWord}}, 255},
      // Failures before any file is created.
      {"NoArguments", {}, {}, kWord, kBanner + Report("Bad file name or number"), {}, 255},
      {"OnlyBlanks", {"  "}, {}, kWord, kBanner + Report("Bad file name or number"), {}, 255},
      {"MissingInput", {"none.txt"}, {}, kWord, kBanner + Report("File not found"), {}, 255},
      {"MissingDirectory", {"no/book.txt"}, {}, kWord, kBanner + Report("Path not found"), {}, 255},
      {"ForbiddenCharacter", {"a+b.txt"}, {}, kWord, kBanner + Report("Bad file name"), {}, 255},
      {"TabBeforeTheName", {"\tbook.txt"}, kBook, kWord, kBanner + Report("Bad file name"), kBook, 255},
      {"DriveLetter", {"c:book.txt"}, kBook, kWord, kBanner + Report("Device unavailable"), kBook, 255},
      {"ComponentTooLong", {std::string(256, 'x')}, {}, kWord, kBanner + Report("Bad file name"), {}, 255},
      {"TwoCharacterTail", {"ab"}, {{"ab", "Word\r\n"}}, kWord, kBanner + Report("Illegal function call"),
       {{"ab", "Word\r\n"}}, 255},
      {"DirectoryAsInput", {"dir.txt"}, {}, kWord, kBanner + Report("Path/File access error"),
       {{"dir.txt", "<not a file>"}}, 255, [](const World& w) { ::mkdir((w.work + "/dir.txt").c_str(), 0755); }},
  };
}

class RunOutcomes : public ::testing::TestWithParam<Outcome> {};

// The sort command runs between the count and the "Creating" line, so it ran exactly when
// that line shows.
TEST_P(RunOutcomes, OutputFilesAndStatus) {
  const Outcome& c = GetParam();
  World world;
  for (const auto& [name, bytes] : c.inputs) WriteFile(world.work + "/" + name, bytes);
  if (c.setup) c.setup(world);
  world.FakeSort(c.sorted);
  const RunResult result = world.Run(c.arguments);
  EXPECT_EQ(WithoutAddress(result.output), c.output);
  // Compares the whole directory, so a file too many fails the case just as a missing or different
  // one does.
  EXPECT_TRUE(SameFiles(world.Files(), c.files));
  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_EQ(world.SortArguments().has_value(), c.output.find("\r\nCreating ") != std::string::npos);
}

// The case names become part of the test names, so GoogleTest needs them unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Runs, RunOutcomes, ::testing::ValuesIn(Outcomes()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SortCommand, GetsTheTwoNamesAsWholeArgumentsEvenWithBlanks) {
  World world;
  WriteFile(world.work + "/my book.txt", "Word\r\n");
  world.FakeSort(kWord);
  const RunResult result = world.Run({"my", "book.txt"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(world.SortArguments(), (std::vector<std::string>{"MY BOOK.uw", "MY BOOK.sw"}));
}

// The words are counted and BOOK.uw is written before the sort command is looked for, so both are
// there although the run fails.
TEST(SortCommand, NotFoundAnywhereIsIllegalFunctionCall) {
  // A copy of talverin alone in a directory, with nothing named morvak on PATH beside it.
  World world;
  const std::string lonely = world.bin + "/talverin";
  WriteExecutable(lonely, ReadFile(TalverinBinary()));
  WriteFile(world.work + "/book.txt", kText);
  // World::Run will not do here: it starts the built talverin, which has the real sort command
  // beside it, and keeps the rest of PATH. This PATH holds the bin directory alone, where only the
  // copy lies.
  RunOptions options{.arguments = {"book.txt"}, .working_directory = world.work,
                     .environment_overrides = {"PATH=" + world.bin}};
  const RunResult result = RunProgram(lonely, options);
  EXPECT_EQ(WithoutAddress(result.output), kBanner + Count(7) + Report("Illegal function call"));
  EXPECT_EQ(result.exit_status, 255);
  EXPECT_TRUE(SameFiles(world.Files(), With(kBook, {{"BOOK.uw", kUnsorted}})));
}

// The address names the failing operation from the program's table: 0C5E, a colon and the
// operation's number, so two operations that fail with the same message have different
// addresses, and the same failure has the same one on every run.
TEST(ReportAddress, NamesTheFailingOperationTheSameOnEveryRun) {
  struct AddressCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
    Operation operation;
  };
  // One world serves all the cases, so each run meets the files that earlier runs left.
  World world;
  WriteFile(world.work + "/ab", "x\r\n");
  WriteFile(world.work + "/book.txt", kText);
  // The short first line is read without trouble and the second is one byte over the limit of
  // 32,766, so the failure falls in reading the file, not in opening it.
  WriteFile(world.work + "/long.txt", "x\r\n" + std::string(32767, 'y') + "\r\n");
  const std::string tail60 = std::string(56, 'a') + ".txt";
  WriteFile(world.work + "/" + tail60, kText);
  // No sorted word file is ever made, so book.txt fails at opening BOOK.sw on the second run as on
  // the first. The other cases stop before the sort starts.
  world.FakeSort(std::nullopt);
  // Two cases share "File not found" and three share "Illegal function call", so the message alone
  // cannot tell the operations apart.
  const std::vector<AddressCase> cases = {
      {"MissingInput", {"none.txt"}, "File not found", Operation::kOpenTextFile},
      {"MissingSortedWordFile", {"book.txt"}, "File not found", Operation::kOpenSortedWordFile},
      {"TwoCharacterTail", {"ab"}, "Illegal function call", Operation::kFormBaseName},
      {"SortCommandLineTooLong", {tail60}, "Illegal function call", Operation::kStartSortCommand},
      {"LineTooLong", {"long.txt"}, "Illegal function call", Operation::kReadTextFile},
  };
  // Group 1 is the message, kept to one line by excluding CR, and group 2 the address. The closing
  // $ makes the report the last thing written.
  static const std::regex report("\r\n([^\r]+) in module TALVERIN at address ([0-9A-F]{4}:[0-9A-F]{4})\r\n$");
  for (const AddressCase& c : cases) {
    // Kept in a variable because the match results point into this string.
    const std::string output = world.Run(c.arguments).output;
    std::smatch parts;
    ASSERT_TRUE(std::regex_search(output, parts, report)) << c.name << ": " << output;
    EXPECT_EQ(parts[1], c.message) << c.name;
    EXPECT_EQ(parts[2], AddressText(c.operation)) << c.name;
    // Compared with the address unmasked, so a change in any byte of the output shows.
    EXPECT_EQ(world.Run(c.arguments).output, output) << c.name << " on a second run";
  }
}

}  // namespace
}  // namespace talverin::tests
