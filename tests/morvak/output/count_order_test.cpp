// Counts of distinct lines: the count field's layout up to 20 digits, counts past 32 bits
// added up across spills and ordered by count through spills of their own, the order by count of
// lines in memory (equal counts, small ones and ones far apart), and equal neighbours joined
// on several threads wherever the stretches are cut.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <random>

#include "morvak/common/line_records.h"
#include "morvak/common/places_by_count.h"
#include "morvak/counting/line_join.h"
#include "morvak/output/count_order.h"
#include "morvak/spills/count_spills.h"
#include "morvak/spills/spill_merge.h"
#include "test_support.h"

namespace morvak::tests {
namespace {

using morvak::CountedLine;

constexpr std::uint64_t k32Bits = std::uint64_t{1} << 32;
constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

class Collected final : public morvak::LineSink {
 public:
  void AppendLine(std::string_view line, std::uint64_t count) override { lines.emplace_back(line, count); }
  std::vector<std::pair<std::string, std::uint64_t>> lines;
};

TEST(CountOrderTest, CountFieldIsSevenWideOrAsWideAsTheCount) {
  for (const std::uint64_t count : {std::uint64_t{1}, std::uint64_t{42}, std::uint64_t{9'999'999},
                                    std::uint64_t{10'000'000}, k32Bits + 5, kLargest}) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%7" PRIu64 " ", count);
    char made[morvak::kMaxCountPrefix];
    char* end = morvak::PutCountPrefix(made, count);
    EXPECT_TRUE(SameBytes(std::string(made, end), expected));
    EXPECT_EQ(morvak::RecordsSize(morvak::RecordLayout::kCounted, 3, count, lines::kLineEnd), std::string(expected).size() + 5);
  }
}

TEST(CountOrderTest, CountsPast32BitsAddUpAcrossSpillsAndOrderByCount) {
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

// Distinct lines in byte order with random counts; the model sorts their places by comparison.
TEST(CountOrderTest, PlacesByCountGiveTheComparisonOrder) {
  std::mt19937_64 random(3);
  for (const std::uint64_t spread : {std::uint64_t{1}, std::uint64_t{5}, std::uint64_t{3000}, kLargest}) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{200000}}) {
      std::vector<CountedLine> lines(size);
      for (CountedLine& line : lines) line.count = spread == kLargest ? random() : 1 + random() % spread;
      std::vector<std::uint64_t> expected(size);
      for (std::size_t i = 0; i < size; ++i) expected[i] = i;
      std::stable_sort(expected.begin(), expected.end(), [&](auto a, auto b) { return lines[a].count > lines[b].count; });
      EXPECT_TRUE(morvak::PlacesByCount(lines) == expected) << "spread " << spread << ", " << size << " lines";
    }
  }
}

TEST(CountOrderTest, EqualNeighboursJoinWhereverStretchesAreCut) {
  std::mt19937 random(9);
  std::vector<std::string> texts;
  std::vector<CountedLine> lines;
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
