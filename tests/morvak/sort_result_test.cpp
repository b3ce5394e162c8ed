// What a completed sort leaves: the same bytes whether the lines were sorted in memory or
// spilled and merged (in one pass or several), the output in place of the input when
// both name one file, names matched without regard to letter case, and no temporary file.
#include <gtest/gtest.h>

#include "morvak_runner.h"

namespace morvak::tests {
namespace {

constexpr std::size_t kManyLines = 150000;  // about 3 MB, mostly distinct

class MorvakSortResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lines_ = GeneratedLines(kManyLines, 7);
    WriteFile(dir_ / "in", JoinedWithCrLf(lines_));
    expected_ = SortedWithCrLf(lines_);
  }

  TempDir dir_;
  std::vector<std::string> lines_;
  std::string expected_;
};

TEST_F(MorvakSortResultTest, SpillsGiveTheInMemoryBytes) {
  // 64K merges a few spills at a time, so merged spills are merged again; 1M merges once.
  for (const std::vector<std::string>& memory : {std::vector<std::string>{},
                                                 std::vector<std::string>{"--memory=64K"},
                                                 std::vector<std::string>{"-S", "1M"}}) {
    std::vector<std::string> arguments = memory;
    arguments.push_back(dir_ / "in");
    arguments.push_back(dir_ / "out");
    const RunResult result = RunMorvak(arguments);
    ASSERT_EQ(result.exit_status, 0) << result.error_output;
    EXPECT_TRUE(SameFile(dir_ / "out", expected_)) << "memory option: " << (memory.empty() ? "default" : memory[0]);
    EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"in", "out"}));
  }
}

TEST_F(MorvakSortResultTest, SpillsGoToTheTempDirectoryAndVanish) {
  TempDir spills;
  const RunResult result = RunMorvak({"-T", spills.path(), "-S64K", dir_ / "in", dir_ / "out"});
  ASSERT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir_ / "out", expected_));
  EXPECT_TRUE(ListDirectory(spills.path()).empty());
}

TEST_F(MorvakSortResultTest, SameFileForInputAndOutputIsSortedInPlace) {
  for (const char* memory : {"-S1G", "-S64K"}) {
    WriteFile(dir_ / "in", JoinedWithCrLf(lines_));
    // "IN" resolves to the file "in", so both names are one file.
    const RunResult result = RunMorvak({memory, "in", "IN"}, dir_.path());
    ASSERT_EQ(result.exit_status, 0) << result.error_output;
    EXPECT_TRUE(SameFile(dir_ / "in", expected_)) << memory;
    EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"in"}));
  }
}

TEST(MorvakLargeInputTest, InputCountedInPiecesOnSeveralThreadsGivesTheSortedBytes) {
  // Large enough to be cut into pieces that are counted at once on a machine with several
  // processors; a Ctrl-Z near the end still ends the data there.
  TempDir dir;
  const std::vector<std::string> lines = GeneratedLines(450000, 3);
  std::vector<std::string> kept(lines.begin(), lines.end() - 1000);
  WriteFile(dir / "in", JoinedWithCrLf(kept) + "\x1a" + JoinedWithCrLf(lines));
  const RunResult result = RunMorvak({dir / "in", dir / "out"});
  ASSERT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir / "out", SortedWithCrLf(kept)));
}

TEST(MorvakSortNamesTest, NamesMatchWithoutLetterCaseAndNewFilesKeepTheirSpelling) {
  TempDir dir;
  WriteFile(dir / "words.txt", "b\r\na\r\n");
  RunResult result = RunMorvak({"WORDS.TXT", "Sorted.Txt"}, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir / "Sorted.Txt", "a\r\nb\r\n"));

  // An existing output is replaced under its own spelling, not joined by a case variant.
  WriteFile(dir / "words.txt", "d\r\nc\r\n");
  result = RunMorvak({"words.TXT", "SORTED.TXT"}, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir / "Sorted.Txt", "c\r\nd\r\n"));
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"Sorted.Txt", "words.txt"}));
}

}  // namespace
}  // namespace morvak::tests
