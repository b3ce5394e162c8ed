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

// A file of lines that seldom repeat, which fits the budget, is mapped, and its tables keep the
// places of the lines cut whole from the reader's block. Beside them: lines that cross blocks,
// lines with NULs, lines too long for a held line's length field, empty lines, lone CRs and an
// LF kept in its line, all copied as before, and a Ctrl-Z, after which nothing is read. The
// model: the lines cut by the reference rules, sorted by std::sort and counted in a std::map.
TEST_F(BoundedSortTest, LinesHeldInAMappedFileGiveEveryMode) {
  constexpr char kAlphabet[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'x', 'y', 'z', '\0'};
  std::mt19937 random(29);
  struct Case {
    std::size_t memory_budget;
    std::size_t lines;
    std::size_t long_line;  // 0: none
  };
  // A budget of 64 MiB reads 1 MiB blocks and holds every line in memory; one of 512 KiB reads
  // 8 KiB blocks, so that many lines cross one, and spills.
  const Case cases[] = {{64 << 20, 30000, 70000}, {512 << 10, 20000, 0}};
  for (const Case& test : cases) {
    std::string bytes;
    for (std::size_t i = 0; i < test.lines; ++i) {
      const std::size_t length = random() % 24;
      std::string line;
      for (std::size_t k = 0; k < length; ++k) line += kAlphabet[random() % (i % 50 == 0 ? 12 : 11)];
      if (i % 997 == 0) line += "\nkept";
      bytes += line + (i % 13 == 0 ? "\r" : "\r\n");
      if (test.long_line != 0 && i % 10000 == 5) bytes += std::string(test.long_line + i, 'q') + "\r\n";
    }
    bytes += "last\x1a" "after\r\nnot read\r\n";
    const std::vector<std::string> lines = reference::CutLines(bytes);
    std::map<std::string, std::uint64_t> counts;
    for (const std::string& line : lines) ++counts[line];
    std::string once, counted;
    for (const auto& [line, count] : counts) {
      once += line + "\r\n";
      counted += CountedRecord(count, line);
    }
    const std::pair<morvak::OutputMode, std::string> modes[] = {{morvak::OutputMode::kEveryLine, SortedWithCrLf(lines)},
                                                                {morvak::OutputMode::kUnique, once},
                                                                {morvak::OutputMode::kCount, counted},
                                                                {morvak::OutputMode::kByCount, ByCountWithCrLf(lines)}};
    ASSERT_LE(bytes.size(), test.memory_budget);
    for (const auto& [mode, expected] : modes) {
      for (const std::size_t threads : {1, 3}) {
        EXPECT_TRUE(SameBytes(Sorted(bytes, threads, test.memory_budget, morvak::Repeats::kSeldom, mode), expected))
            << "budget " << test.memory_budget << ", mode " << static_cast<int>(mode) << ", " << threads << " threads";
      }
    }
  }
}

}  // namespace
}  // namespace morvak::tests
