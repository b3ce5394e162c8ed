// Sorted held lines joined into counted lines: each distinct line once, in order, with how
// often it stood there, whether the lines are joined on one thread or cut into parts on
// several (runs of equal lines long enough to reach across where parts would be cut, and lines
// that differ only past their first sixteen bytes). Equal neighbours among sorted counted
// lines are joined alike, their counts (past 32 bits too) added up, wherever the stretches
// joined on several threads are cut.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "large_counts.h"
#include "morvak/counting/line_join.h"

namespace morvak::tests {
namespace {

TEST(LineJoinTest, HeldLinesJoinIntoTheirDistinctLinesWithCounts) {
  std::map<std::string, std::uint64_t> model;
  for (std::size_t i = 0; i < 60000; ++i) {
    const std::string line = std::string(i % 3 == 0 ? 16 : 0, 'k') + std::to_string(i * 7919 % 60013);
    model[line] = i == 100 ? 150000 : 1 + i % 4;
  }
  std::vector<morvak::HeldLine> held;
  for (const auto& [line, count] : model) held.insert(held.end(), count, morvak::HeldLineAt(line.data(), line.size()));
  ASSERT_GT(held.size(), std::size_t{4} << 16) << "enough lines for several parts";
  for (const unsigned threads : {0u, 1u}) {
    std::vector<morvak::CountedLine> joined(held.size());
    const std::size_t size = morvak::JoinHeldLines(held, joined.data(), morvak::ThreadCount(threads));
    ASSERT_EQ(size, model.size()) << "thread limit " << threads;
    std::size_t i = 0;
    for (const auto& [line, count] : model) {
      ASSERT_EQ(joined[i].text(), line) << "thread limit " << threads << ", line " << i;
      ASSERT_EQ(joined[i].count, count) << "thread limit " << threads << ", line " << i;
      ++i;
    }
  }
}

TEST(LineJoinTest, EqualNeighboursJoinWhereverStretchesAreCut) {
  std::mt19937 random(9);
  std::vector<std::string> texts;
  std::vector<morvak::CountedLine> lines;
  // Groups of 1 to 3000 equal lines, so that some groups cross the places stretches are cut.
  for (std::size_t group = 0; group < 4000; ++group) texts.push_back(std::to_string(100000 + group));
  std::vector<std::pair<std::string, std::uint64_t>> expected;
  for (const std::string& text : texts) {
    const std::size_t copies = 1 + random() % (random() % 8 == 0 ? 3000 : 3);
    expected.emplace_back(text, 0);
    for (std::size_t i = 0; i < copies; ++i) {
      const std::uint64_t count = i == 0 ? k32Bits : 1 + i;
      lines.push_back({text.data(), text.size(), count, 0});
      expected.back().second += count;
    }
  }
  const std::size_t kept = morvak::JoinEqualNeighbours(lines, morvak::ThreadCount());
  std::vector<std::pair<std::string, std::uint64_t>> joined;
  for (std::size_t i = 0; i < kept; ++i) joined.emplace_back(std::string(lines[i].text()), lines[i].count);
  EXPECT_TRUE(joined == expected);
}

}  // namespace
}  // namespace morvak::tests
