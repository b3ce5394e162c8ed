// Sorted held lines joined into counted lines: each distinct line once, in order, with how
// often it stood there, whether the lines are joined on one thread or cut into parts on
// several (runs of equal lines long enough to reach across where parts would be cut, and lines
// that differ only past their first sixteen bytes).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace morvak::tests
