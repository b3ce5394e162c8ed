// Merged lines held for the order by count and spilled: counts past 32 bits are added up
// across spills, and the spills made in count order merge by count, the largest first.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "large_counts.h"
#include "morvak/common/progress.h"
#include "morvak/spills/count_spills.h"
#include "morvak/spills/spill_merge.h"
#include "test_support.h"

namespace morvak::tests {
namespace {

class Collected final : public morvak::LineSink {
 public:
  void AppendLine(std::string_view line, std::uint64_t count) override { lines.emplace_back(line, count); }
  std::vector<std::pair<std::string, std::uint64_t>> lines;
};

TEST(CountSpillsTest, CountsPast32BitsAddUpAcrossSpillsAndOrderByCount) {
  TempDir dir;
  morvak::Progress none;
  morvak::SpillFile file(dir.path());
  const auto write_spill = [&](std::vector<std::pair<std::string, std::uint64_t>> lines) {
    morvak::SpillWriter writer(file, 4096, morvak::ThreadCount());
    for (const auto& [line, count] : lines) writer.AppendLine(line, count);
    return writer.Finish();
  };
  const std::vector<morvak::Spill> spills = {write_spill({{"a", k32Bits - 1}, {"b", 3}, {"d", 7}}),
                                         write_spill({{"a", k32Bits + 1}, {"c", std::uint64_t{1} << 63}, {"d", 3}})};
  const auto merge = [&](const std::vector<morvak::Spill>& merged, auto merge_spills, morvak::LineSink& sink) {
    std::vector<morvak::SpillReader> readers;
    for (const morvak::Spill& spill : merged) readers.emplace_back(spill, 4096, none);
    std::vector<morvak::SpillReader*> pointers;
    for (auto& reader : readers) pointers.push_back(&reader);
    merge_spills(pointers, sink);
  };
  // A budget that holds no second line: every line is a spill of its own.
  morvak::CountSpills by_count(1, morvak::ThreadCount(), file);
  merge(spills, morvak::MergeSpills, by_count);
  const std::vector<morvak::Spill> count_spills = by_count.TakeSpills();
  ASSERT_EQ(count_spills.size(), 4u);
  Collected out;
  merge(count_spills, morvak::MergeSpillsByCount, out);
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {
      {"c", std::uint64_t{1} << 63}, {"a", 2 * k32Bits}, {"d", 10}, {"b", 3}};
  EXPECT_EQ(out.lines, expected);
}

}  // namespace
}  // namespace morvak::tests
