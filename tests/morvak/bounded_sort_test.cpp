// The bounded-memory sort of a file counted in pieces, on one thread or several, gives its
// lines cut by the line rules and sorted: the cuts fall only where a line ends whatever came
// before it, a Ctrl-Z in one piece ends the data of every piece after it, pieces that spilled
// merge with the tables of those that did not, and tables too large to gather into one array
// are merged as they are written, in every output mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "morvak_runner.h"
#include "reference.h"

namespace morvak::tests {
namespace {

class BoundedSortTest : public ::testing::Test {
 protected:
  // Sorts `bytes` with the pieces counted on `threads` threads (1: one reader), every piece
  // as small as the cuts allow.
  std::string Sorted(const std::string& bytes, std::size_t threads, std::size_t memory_budget = 64 << 20,
                     morvak::Repeats repeats = morvak::Repeats::kOften,
                     morvak::OutputMode mode = morvak::OutputMode::kEveryLine) {
    WriteFile(dir_ / "in", bytes);
    return SortFileInProcess(dir_ / "in", dir_ / "out",
                             SmallPieceSettings(dir_.path(), mode, threads, memory_budget, repeats));
  }

  TempDir dir_;
};

// The lines of `bytes` by the line rules, sorted by their bytes, each ending in CR LF.
std::string ExpectedSort(const std::string& bytes) {
  std::vector<std::string> lines = reference::CutLines(bytes);
  std::sort(lines.begin(), lines.end());
  return reference::Joined(lines);
}

// Line ends of every kind next to each other, so that some cut targets fall between an LF
// and a CR that it keeps in its line, or between a CR and the LF that belongs to it.
TEST_F(BoundedSortTest, RandomLineEndsGiveTheSortedLines) {
  constexpr char kAlphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', '\0', 'a'};
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = RandomBytes(random, {kAlphabet, sizeof kAlphabet}, 400, round % 5 == 0);
    const std::string expected = ExpectedSort(bytes);
    for (const std::size_t threads : {1, 2, 3, 7}) {
      ASSERT_TRUE(SameBytes(Sorted(bytes, threads), expected)) << "round " << round << ", " << threads << " threads";
    }
  }
}

TEST_F(BoundedSortTest, CtrlZInOnePieceEndsTheDataOfAll) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "w" + std::to_string(i % 7) + "\r\n";
  const std::string head = bytes;
  bytes += "stop\x1a" "after\r\n";
  for (int i = 0; i < 40; ++i) bytes += "late" + std::to_string(i) + "\r\n";
  const std::string expected = ExpectedSort(head + "stop");
  for (const std::size_t threads : {1, 2, 4, 8}) EXPECT_TRUE(SameBytes(Sorted(bytes, threads), expected)) << threads;
}

TEST_F(BoundedSortTest, PiecesThatSpillMergeWithTheRest) {
  // Distinct lines early fill a small table and spill; the repeats later do not.
  std::string bytes;
  for (int i = 0; i < 6000; ++i) bytes += "distinct line " + std::to_string(i * 7919 % 6007) + "\r\n";
  for (int i = 0; i < 6000; ++i) bytes += "again " + std::to_string(i % 3) + "\r\n";
  const std::string expected = ExpectedSort(bytes);
  for (const std::size_t threads : {1, 2, 5}) {
    EXPECT_TRUE(SameBytes(Sorted(bytes, threads, 256 << 10), expected)) << threads;
    // Tables that hold every line, the repeats too, spill more often and give the same.
    EXPECT_TRUE(SameBytes(Sorted(bytes, threads, 256 << 10, morvak::Repeats::kSeldom), expected)) << threads << " no index";
  }
}

// An array of all 30,000 lines (32 bytes each) takes more than an eighth of a budget of 6 MB,
// while each piece's table fits its share: the tables are sorted each on its own and merged.
// Many lines are in several pieces.
TEST_F(BoundedSortTest, TablesTooLargeToGatherAreMergedAsWritten) {
  std::string bytes;
  std::map<std::string, std::uint64_t> counts;
  for (int i = 0; i < 30000; ++i) {
    const std::string line = "line " + std::to_string(i * 7919 % 20011);
    bytes += line + "\r\n";
    ++counts[line];
  }
  std::string every, once, counted;
  for (const auto& [line, count] : counts) {
    for (std::uint64_t n = 0; n < count; ++n) every += line + "\r\n";
    once += line + "\r\n";
    char field[32];
    std::snprintf(field, sizeof field, "%7" PRIu64 " ", count);
    counted += field + line + "\r\n";
  }
  const std::pair<morvak::OutputMode, const std::string*> modes[] = {
      {morvak::OutputMode::kEveryLine, &every}, {morvak::OutputMode::kUnique, &once}, {morvak::OutputMode::kCount, &counted}};
  for (const auto& [mode, expected] : modes) {
    for (const morvak::Repeats repeats : {morvak::Repeats::kOften, morvak::Repeats::kSeldom}) {
      for (const std::size_t threads : {2, 3}) {
        EXPECT_TRUE(SameBytes(Sorted(bytes, threads, 6 << 20, repeats, mode), *expected))
            << "mode " << static_cast<int>(mode) << ", repeats " << static_cast<int>(repeats) << ", " << threads << " threads";
      }
    }
  }
}

}  // namespace
}  // namespace morvak::tests
