// No room for another file: a directory that takes no further entry at each file a run
// creates, and no free handle. Each ends with "Too many files" where talverin creates the
// file, or, inside the sort command, with the sort failing cleanly and the run then finding no
// sorted word file.
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "fault_fixture.h"

namespace talverin::tests {
namespace {

const std::string kText = "The cat\r\nthe dog\r\n";
const std::string kUnsorted = "the\r\ncat\r\nthe\r\ndog\r\n";
const std::string kSorted = "cat\r\ndog\r\nthe\r\nthe\r\n";

struct NoRoomCase {
  const char* name;
  std::size_t entries;  // inodes of the file system, the root directory's included
  std::string output;
  std::map<std::string, std::string> files;
};

void PrintTo(const NoRoomCase& c, std::ostream* os) { *os << c.name; }

class DirectoryFull : public ::testing::TestWithParam<NoRoomCase> {};

TEST_P(DirectoryFull, ReportsAndLeavesTheFilesMadeBefore) {
  const NoRoomCase& c = GetParam();
  SmallFileSystem fs(1 << 20, c.entries);
  if (!fs.available()) GTEST_SKIP() << fs.why_unavailable();
  WriteFile(fs.path() + "/book.txt", kText);
  RealSort sort;
  const RunResult result = RunProgram(TalverinBinary(), sort.In(fs.path(), {"book.txt"}));
  EXPECT_EQ(WithoutAddress(result.output), c.output);
  EXPECT_EQ(result.exit_status, 255);
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDirectory(fs.path())) files[name] = ReadFile(fs.path() + "/" + name);
  EXPECT_TRUE(SameFiles(files, c.files));
}

INSTANTIATE_TEST_SUITE_P(
    EachCreatedFile, DirectoryFull,
    ::testing::Values(
        NoRoomCase{"UnsortedWordFile", 2, kBanner + Report("Too many files"), {{"book.txt", kText}}},
        NoRoomCase{"SortCommandsOutput", 3, kBanner + Count(4) + Creating("BOOK.WRD") + Report("File not found"),
                   {{"book.txt", kText}, {"BOOK.uw", kUnsorted}}},
        NoRoomCase{"WordList", 4, kBanner + Count(4) + Creating("BOOK.WRD") + Report("Too many files"),
                   {{"book.txt", kText}, {"BOOK.uw", kUnsorted}, {"BOOK.sw", kSorted}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both phases hold two files besides the three standard handles, and from the unsorted word
// file's opening to the end one more keeps that file locked; the sort command needs no more
// than that. Six handles make a whole run; five end it where the lock is to be kept, the
// unsorted word file made and still empty; four where the second file is opened.
TEST(HandleLimit, SixAreEnoughForTheWholeRunFiveAreNot) {
#ifdef TALVERIN_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes need handles of their own";
#endif
  for (const rlim_t limit : {rlim_t{4}, rlim_t{5}, rlim_t{6}}) {
    TempDir work;
    WriteFile(work / "book.txt", kText);
    RealSort sort;
    const RunResult result =
        RunProgram(TalverinBinary(), sort.In(work.path(), {"book.txt"}, RunOptions{.open_files_limit = limit}));
    if (limit == 4) {
      EXPECT_EQ(WithoutAddress(result.output), kBanner + Report("Too many files"));
      EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{"book.txt"});
    } else if (limit == 5) {
      EXPECT_EQ(WithoutAddress(result.output), kBanner + Report("Too many files"));
      EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"BOOK.uw", "book.txt"}));
      EXPECT_TRUE(SameFile(work / "BOOK.uw", ""));
    } else {
      EXPECT_EQ(result.output, kBanner + Count(4) + Creating("BOOK.WRD")) << result.error_output;
      EXPECT_TRUE(SameFile(work / "BOOK.wrd", "cat\r\ndog\r\nthe\r\n"));
    }
  }
}

}  // namespace
}  // namespace talverin::tests
