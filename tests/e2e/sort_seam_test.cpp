// What talverin makes of its sort command's end. A sort command that fails, or is killed, and
// leaves the sorted word file of an earlier run exactly as it was leaves no sorted word file
// of this run: the run ends as when there is none, the old word list untouched. One that
// fails after writing a sorted word file is still trusted with it, and one that exits 0
// always is. Names beginning with '-' reach the sort command as names, not options. Each holds
// for an old sorted word file of a few bytes and for one large enough to be let go of beside
// the collapsing.
#include <gtest/gtest.h>

#include "console_lines.h"
#include "e2e_fixture.h"

namespace talverin::tests {
namespace {

using Files = std::map<std::string, std::string>;

const std::string kText = "Hello world\r\n";
const std::string kUnsorted = Lines({"hello", "world"});
const std::string kOldSorted = Lines({"old", "stale", "words"});
// Old sorted word files: a small one, and one of 3 MiB, held and let go of on a thread.
const std::vector<std::string> kOldSortedFiles = {kOldSorted, LinesOfSize(3 << 20)};
const std::string kOldWordList = Lines({"old", "words"});
const std::string kRunOutput = kBanner + Count(2) + Creating("BOOK.WRD");

struct EndCase {
  const char* name;
  std::string script;  // the sort command, a shell script; $2 is the sorted word file
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SortFailsLeavingTheOldFile : public ::testing::TestWithParam<EndCase> {};

// The report is that of a missing sorted word file, address and all.
TEST_P(SortFailsLeavingTheOldFile, CountsAsMissing) {
  World missing;
  WriteFile(missing.work + "/book.txt", kText);
  missing.FakeSort(std::nullopt);
  const RunResult missing_run = missing.Run({"book.txt"});
  ASSERT_EQ(WithoutAddress(missing_run.output),
            kRunOutput + "\r\nFile not found in module TALVERIN at address XXXX:XXXX\r\n");

  for (const std::string& old_sorted : kOldSortedFiles) {
    World world;
    const Files old = {{"book.txt", kText}, {"BOOK.sw", old_sorted}, {"BOOK.wrd", kOldWordList}};
    for (const auto& [name, bytes] : old) WriteFile(world.work + "/" + name, bytes);
    WriteExecutable(world.bin + "/morvak", "#!/bin/sh\n" + GetParam().script);
    const RunResult result = world.Run({"book.txt"});
    EXPECT_EQ(result.output, missing_run.output) << old_sorted.size();
    EXPECT_EQ(result.exit_status, 255);
    Files expected = old;
    expected["BOOK.uw"] = kUnsorted;
    EXPECT_TRUE(SameFiles(world.Files(), expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SortFailsLeavingTheOldFile,
    ::testing::Values(EndCase{"ExitsWithFailure", "echo \"morvak: cannot create '$2'\" >&2\nexit 1\n"},
                      EndCase{"KilledBySignal", "kill -KILL $$\n"},
                      // Opened for writing and closed again without a byte: the file is the same.
                      EndCase{"OpensItAndFails", "exec 3>>\"$2\"\nexec 3>&-\nexit 2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class SortFailsAfterSorting : public ::testing::TestWithParam<EndCase> {};

TEST_P(SortFailsAfterSorting, IsTrustedWithWhatItWrote) {
  for (const std::string& old_sorted : kOldSortedFiles) {
    World world;
    WriteFile(world.work + "/book.txt", kText);
    WriteFile(world.work + "/BOOK.sw", old_sorted);
    WriteFile(world.work + "/BOOK.wrd", kOldWordList);
    WriteExecutable(world.bin + "/morvak", "#!/bin/sh\n" + GetParam().script);
    const RunResult result = world.Run({"book.txt"});
    EXPECT_EQ(result.output, kRunOutput) << old_sorted.size();
    EXPECT_EQ(result.exit_status, 0);
    const Files expected = {{"book.txt", kText}, {"BOOK.uw", kUnsorted}, {"BOOK.sw", kUnsorted}, {"BOOK.wrd", kUnsorted}};
    EXPECT_TRUE(SameFiles(world.Files(), expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SortFailsAfterSorting,
    ::testing::Values(EndCase{"InPlace", "cat \"$1\" > \"$2\"\nexit 1\n"},
                      EndCase{"RenamedOverIt", "cat \"$1\" > \"$2.new\"\nmv \"$2.new\" \"$2\"\nexit 1\n"},
                      EndCase{"ThenKilled", "cat \"$1\" > \"$2\"\nkill -TERM $$\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The real sort command, once with an old sorted word file there: it would fail reading the
// name as an option and leave that file as it was.
TEST(SortArguments, NameBeginningWithDashIsSortedAsAFile) {
  World world;
  WriteFile(world.work + "/-notes.txt", "world Hello world\r\n");
  WriteFile(world.work + "/-NOTES.sw", kOldSorted);
  const RunResult result = world.Run({"-notes.txt"});
  EXPECT_EQ(result.output, kBanner + Count(3) + Creating("-NOTES.WRD"));
  EXPECT_EQ(result.error_output, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(SameFiles(world.Files(), (Files{{"-notes.txt", "world Hello world\r\n"},
                                              {"-NOTES.uw", Lines({"world", "hello", "world"})},
                                              {"-NOTES.sw", Lines({"hello", "world", "world"})},
                                              {"-NOTES.wrd", kUnsorted}})));
}

// The longest command line counts the names as formed, without the "./" that goes before them.
TEST(SortArguments, DashedNamesOfTheLongestCommandLineGetDotSlash) {
  World world;
  const std::string name = "-" + std::string(54, 'a') + ".txt";
  const std::string base = "-" + std::string(54, 'A') + ".";
  WriteFile(world.work + "/" + name, "Word\r\n");
  world.FakeSort(Lines({"word"}));
  const RunResult result = world.Run({name});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(world.SortArguments(), (std::vector<std::string>{"./" + base + "uw", "./" + base + "sw"}));
}

}  // namespace
}  // namespace talverin::tests
