// Counting a file in pieces, on one thread or several, gives its lines cut by the line rules
// and sorted: the cuts fall only where a line ends whatever came before it, a Ctrl-Z in one
// piece ends the data of every piece after it, and pieces that spilled merge with the
// tables of those that did not.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "morvak_runner.h"
#include "reference.h"

namespace morvak::tests {
namespace {

class PieceCountTest : public ::testing::Test {
 protected:
  // Sorts `bytes` with the pieces counted on `threads` threads (1: one reader), every piece
  // as small as the cuts allow.
  std::string Sorted(const std::string& bytes, std::size_t threads, std::size_t memory_budget = 64 << 20,
                     morvak::Repeats repeats = morvak::Repeats::kOften) {
    WriteFile(dir_ / "in", bytes);
    morvak::SortSettings settings{memory_budget, dir_.path(), threads, 1};
    settings.repeats = repeats;
    return SortFileInProcess(dir_ / "in", dir_ / "out", settings);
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
TEST_F(PieceCountTest, RandomLineEndsGiveTheSortedLines) {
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

TEST_F(PieceCountTest, CtrlZInOnePieceEndsTheDataOfAll) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "w" + std::to_string(i % 7) + "\r\n";
  const std::string head = bytes;
  bytes += "stop\x1a" "after\r\n";
  for (int i = 0; i < 40; ++i) bytes += "late" + std::to_string(i) + "\r\n";
  const std::string expected = ExpectedSort(head + "stop");
  for (const std::size_t threads : {1, 2, 4, 8}) EXPECT_TRUE(SameBytes(Sorted(bytes, threads), expected)) << threads;
}

TEST_F(PieceCountTest, PiecesThatSpillMergeWithTheRest) {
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

}  // namespace
}  // namespace morvak::tests
