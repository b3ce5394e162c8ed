// A line table counts every line as often as it was added, whether it grew to its size or
// was started at the size it was expected to reach, also past that size, and a reservation is
// made only when the expected lines fit the budget with it, so that a small budget still holds.
// A table without an index gives up its lines sorted, each as often as it came.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "morvak/counting/line_table.h"

namespace morvak::tests {
namespace {

constexpr std::size_t kLargeBudget = std::size_t{256} << 20;
// Small enough that the arrays of the table below stop doubling and grow by half.
constexpr std::size_t kGrowingBudget = std::size_t{8} << 20;

// Each line of `lines` added twice, the whole list then once more; the counts the table gives
// up, each line once.
std::map<std::string, std::uint64_t> Counted(morvak::LineTable& table, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) EXPECT_TRUE(table.Add(line) && table.Add(line));
  for (const std::string& line : lines) EXPECT_TRUE(table.Add(line));
  std::map<std::string, std::uint64_t> counts;
  for (const morvak::CountedLine& line : table.TakeLines()) {
    EXPECT_TRUE(counts.emplace(line.text(), line.count).second) << "given up twice: " << line.text();
  }
  return counts;
}

TEST(LineTableTest, GrownOrReservedTableCountsEveryLine) {
  std::vector<std::string> lines;
  for (int i = 0; i < 30000; ++i) lines.push_back("line " + std::to_string(i * 7919 % 30011));
  std::map<std::string, std::uint64_t> expected;
  for (const std::string& line : lines) expected[line] += 3;
  ASSERT_EQ(expected.size(), lines.size());
  morvak::LineTable grown(kGrowingBudget);
  EXPECT_EQ(Counted(grown, lines), expected) << "grown";
  // Reserved for fewer lines than come, for about as many, and for far more.
  for (const std::size_t reserved : {1000, 30000, 200000}) {
    morvak::LineTable table(kLargeBudget);
    table.Reserve(reserved, 10);
    EXPECT_EQ(Counted(table, lines), expected) << reserved;
  }
}

// The lines a reservation was made for fit the budget beside it: every one is taken. And one
// is made for nearly as many lines as the budget holds: with its index and line array each
// line of 12 bytes takes about 100.
TEST(LineTableTest, ReservationLeavesRoomForItsLines) {
  constexpr std::size_t kSmallBudget = std::size_t{1} << 20;
  constexpr std::size_t kLineSize = 12;
  const std::size_t before = morvak::LineTable(kSmallBudget).used_bytes();
  std::size_t made = 0;
  std::size_t most_lines = 0;
  for (std::size_t lines = 500; lines <= 50000; lines += 500) {
    morvak::LineTable table(kSmallBudget);
    table.Reserve(lines, kLineSize);
    EXPECT_LE(table.used_bytes() + lines * kLineSize, kSmallBudget) << lines;
    if (table.used_bytes() == before) continue;
    ++made;
    most_lines = lines;
    for (std::size_t i = 0; i < lines; ++i) {
      std::string line = std::to_string(i);
      line.resize(kLineSize, 'x');
      ASSERT_TRUE(table.Add(line)) << lines << " " << i;
    }
  }
  EXPECT_GT(made, 0u);
  EXPECT_GE(most_lines, kSmallBudget / 128);
}

// A table without an index holds each line as often as it came and sorts the equal ones next
// to each other, lines too long to keep their length beside their place too (a few apart,
// among short ones); it refuses a line only when the budget is full, as one with an index does.
TEST(LineTableTest, TableWithoutIndexSortsEqualLinesTogether) {
  std::vector<std::string> lines;
  for (int i = 0; i < 30000; ++i) lines.push_back("line " + std::to_string(i * 7919 % 30011));
  const std::string long_line(70000, 'q');
  for (const std::string& line : {long_line + "b", long_line, long_line.substr(0, 65535), long_line + "a"}) {
    lines.push_back(line);
  }
  std::map<std::string, std::uint64_t> expected;
  for (const std::string& line : lines) expected[line] += 3;
  morvak::LineTable table(kGrowingBudget, morvak::Repeats::kSeldom);
  for (const std::string& line : lines) ASSERT_TRUE(table.Add(line) && table.Add(line));
  for (const std::string& line : lines) ASSERT_TRUE(table.Add(line));
  EXPECT_EQ(table.size(), 3 * lines.size());
  std::map<std::string, std::uint64_t> counts;
  std::string previous;
  for (const morvak::HeldLine& line : table.SortedHeldLines(morvak::ThreadCount())) {
    ASSERT_LE(previous, line.text());
    if (previous != line.text()) {
      EXPECT_EQ(counts.count(std::string(line.text())), 0u) << "apart from its equals";
    }
    previous = line.text();
    ++counts[previous];
  }
  EXPECT_EQ(counts, expected);

  constexpr std::size_t kSmallBudget = std::size_t{1} << 20;
  morvak::LineTable small(kSmallBudget, morvak::Repeats::kSeldom);
  std::size_t taken = 0;
  while (small.Add("the same line") && taken < kSmallBudget) ++taken;
  EXPECT_LT(taken, kSmallBudget / 32) << "each line takes its place in the line array";
  EXPECT_LE(small.used_bytes(), kSmallBudget);
  small.Clear();
  EXPECT_TRUE(small.empty());
  EXPECT_TRUE(small.Add("again"));
}

}  // namespace
}  // namespace morvak::tests
