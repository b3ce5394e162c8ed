// Counts of distinct lines: the count field's layout up to 20 digits, counts past 32 bits
// added up across runs and ordered by count through runs of their own, the order by count of
// lines in memory (small counts and counts far apart alike), and equal neighbours joined on
// several threads wherever the stretches are cut.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <random>

#include "morvak/count_order.h"
#include "morvak/line_join.h"
#include "morvak/line_records.h"
#include "morvak/run_merge.h"
#include "test_support.h"

namespace talverin::testing {
namespace {

using morvak::CountedLine;

constexpr std::uint64_t k32Bits = std::uint64_t{1} << 32;
constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

class Collected final : public morvak::LineSink {
 public:
  void Take(std::string_view line, std::uint64_t count) override { lines.emplace_back(line, count); }
  std::vector<std::pair<std::string, std::uint64_t>> lines;
};

TEST(CountOrderTest, CountFieldIsSevenWideOrAsWideAsTheCount) {
  for (const std::uint64_t count : {std::uint64_t{1}, std::uint64_t{42}, std::uint64_t{9'999'999},
                                    std::uint64_t{10'000'000}, k32Bits + 5, kLargest}) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%7" PRIu64 " ", count);
    char made[morvak::kMaxCountPrefix];
    char* end = morvak::PutCountPrefix(made, count);
    EXPECT_EQ(std::string(made, end), expected);
    EXPECT_EQ(morvak::RecordsSize(morvak::RecordLayout::kCounted, 3, count), std::string(expected).size() + 5);
  }
}

TEST(CountOrderTest, CountsPast32BitsAddUpAcrossRunsAndOrderByCount) {
  TempDir dir;
  morvak::Progress none;
  const auto write_run = [&](std::vector<std::pair<std::string, std::uint64_t>> lines) {
    auto run = std::make_unique<morvak::RunFile>(dir.path());
    morvak::RunWriter writer(*run, 4096);
    for (const auto& [line, count] : lines) writer.Take(line, count);
    writer.Finish();
    return run;
  };
  std::vector<std::unique_ptr<morvak::RunFile>> runs;
  runs.push_back(write_run({{"a", k32Bits - 1}, {"b", 3}, {"d", 7}}));
  runs.push_back(write_run({{"a", k32Bits + 1}, {"c", std::uint64_t{1} << 63}, {"d", 3}}));
  std::vector<morvak::RunReader> readers;
  for (auto& run : runs) readers.emplace_back(*run, 4096, none);
  std::vector<morvak::RunReader*> pointers = {&readers[0], &readers[1]};
  // A budget that holds no second line: every line spills a run of its own.
  morvak::CountRuns by_count(1, dir.path());
  morvak::MergeRuns(pointers, by_count);
  std::vector<std::unique_ptr<morvak::RunFile>> count_runs = by_count.TakeRuns();
  ASSERT_EQ(count_runs.size(), 4u);
  std::vector<morvak::RunReader> count_readers;
  for (auto& run : count_runs) count_readers.emplace_back(*run, 4096, none);
  std::vector<morvak::RunReader*> count_pointers;
  for (auto& reader : count_readers) count_pointers.push_back(&reader);
  Collected out;
  morvak::MergeRunsByCount(count_pointers, out);
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {
      {"c", std::uint64_t{1} << 63}, {"a", 2 * k32Bits}, {"d", 10}, {"b", 3}};
  EXPECT_EQ(out.lines, expected);
}

// Distinct lines in byte order with random counts; the model sorts them by comparison.
TEST(CountOrderTest, SortByCountGivesTheComparisonOrder) {
  std::mt19937_64 random(3);
  for (const std::uint64_t spread : {std::uint64_t{1}, std::uint64_t{5}, std::uint64_t{3000}, kLargest}) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{200000}}) {
      std::vector<std::string> texts(size);
      for (std::size_t i = 0; i < size; ++i) texts[i] = std::to_string(1'000'000 + i);  // byte order is place order
      std::vector<CountedLine> lines;
      for (const std::string& text : texts) {
        const std::uint64_t count = spread == kLargest ? random() : 1 + random() % spread;
        lines.push_back({text.data(), text.size(), count, 0});
      }
      std::vector<CountedLine> expected = lines;
      std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
      morvak::SortByCount(lines);
      bool same = true;
      for (std::size_t i = 0; i < size; ++i) same = same && lines[i].bytes == expected[i].bytes && lines[i].count == expected[i].count;
      EXPECT_TRUE(same) << "spread " << spread << ", " << size << " lines";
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
  const std::size_t kept = morvak::JoinEqualNeighbours(lines);
  std::vector<std::pair<std::string, std::uint64_t>> joined;
  for (std::size_t i = 0; i < kept; ++i) joined.emplace_back(std::string(lines[i].text()), lines[i].count);
  EXPECT_TRUE(joined == expected);
}

}  // namespace
}  // namespace talverin::testing
