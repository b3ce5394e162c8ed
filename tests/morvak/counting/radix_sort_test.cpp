// The distinct-line sort on its own: lines in unsigned byte order, a line that begins another
// first, each line keeping its count. Small cases go straight to the comparison sort; large
// ones are split by byte values, on several threads on a machine with more than one processor.
// Lines of several arrays sorted into one come out in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvak/counting/radix_sort.h"
#include "morvak_runner.h"

namespace morvak::tests {
namespace {

using Counted = std::pair<std::string, std::uint64_t>;

// Checks the order and that no count left its line.
void ExpectSortedCounts(std::span<const morvak::CountedLine> result, std::vector<Counted> expected, const std::string& name) {
  std::vector<Counted> sorted;
  for (const morvak::CountedLine& line : result) sorted.emplace_back(std::string(line.text()), line.count);
  ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                             [](const Counted& a, const Counted& b) { return a.first < b.first; }))
      << name;
  // Equal lines may come in any order among themselves.
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(sorted == expected) << name;
}

// Sorts the lines as a table without an index holds them, each once, which the sort orders by
// keys of eight bytes loaded when they were stored: the order of std::sort, the keys as
// they came.
void ExpectHeldSorted(const std::vector<std::string>& lines, const std::string& name) {
  constexpr std::size_t kParts = 3;
  std::vector<morvak::HeldLine> held;
  std::vector<std::vector<morvak::HeldLine>> parts(kParts);
  std::vector<Counted> expected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    held.push_back(morvak::HeldLineAt(lines[i].data(), lines[i].size()));
    parts[i % kParts].push_back(held.back());
    expected.emplace_back(lines[i], 1);
  }
  const auto counted_once = [](std::span<const morvak::HeldLine> sorted) {
    std::vector<morvak::CountedLine> counted;
    for (const morvak::HeldLine& line : sorted) counted.push_back({line.bytes(), line.length(), 1, 0});
    return counted;
  };
  morvak::RadixSortLines(std::span<morvak::HeldLine>(held), morvak::ThreadCount());
  ExpectSortedCounts(counted_once(held), expected, name + " held");
  // Each keeps the key words it came with, which its writers compare.
  for (const morvak::HeldLine& line : held) {
    const morvak::HeldLine fresh = morvak::HeldLineAt(line.bytes(), line.length());
    ASSERT_TRUE(line.key == fresh.key) << name << ": " << line.text();
  }
  std::vector<morvak::HeldLine> into(lines.size());
  morvak::RadixSortLinesInto({parts[0], parts[1], parts[2]}, into.data(), morvak::ThreadCount());
  ExpectSortedCounts(counted_once(into), expected, name + " held, from three parts");
}

// Sorts the lines, line i counted i times, as one array and as the arrays of three tables
// that took every third line; and the same lines held once each.
void ExpectSorted(const std::vector<std::string>& lines, const std::string& name) {
  ExpectHeldSorted(lines, name);
  constexpr std::size_t kParts = 3;
  std::vector<morvak::CountedLine> counted;
  std::vector<std::vector<morvak::CountedLine>> parts(kParts);
  std::vector<Counted> expected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    counted.push_back({lines[i].data(), lines[i].size(), i, 0});
    parts[i % kParts].push_back(counted.back());
    expected.emplace_back(lines[i], i);
  }
  morvak::RadixSortLines(std::span<morvak::CountedLine>(counted), morvak::ThreadCount());
  ExpectSortedCounts(counted, expected, name);
  std::vector<morvak::CountedLine> into(lines.size());
  morvak::RadixSortLinesInto({parts[0], parts[1], parts[2]}, into.data(), morvak::ThreadCount());
  ExpectSortedCounts(into, expected, name + " from three parts");
}

struct SortCase {
  const char* name;
  std::vector<std::string> lines;
};

const SortCase kCases[] = {
    {"NoLines", {}},
    {"OneLine", {"a"}},
    {"EmptyLineFirst", {"b", "", "a"}},
    {"PrefixesAcrossEightBytes", {"abcdefghi", "abcdefgh", "abcdefg", "abcdefghabcdefgh", "abcdefghabcdefg", "a"}},
    {"EqualFirstEightBytes", {"abcdefghz", "abcdefghb", "abcdefgha", "abcdefgh\x80", "abcdefgh"}},
    {"EqualFirstSixteenBytes", {"0123456789abcdefz", "0123456789abcdef", "0123456789abcdefa"}},
    {"PrefixesAcrossSixteenBytes",
     {"0123456789abcdef0123456789abcdeg", "0123456789abcdef0123456789abcdef", "0123456789abcdef0", "0123456789abcdef",
      "0123456789abcde", "0123456789abcdeg", "01234567"}},
    {"HighBytesAfterAscii", {"\xff", "\x80", "z", "\x7f", "\x80\x80", "\x7f\xff"}},
    {"EqualLines", {"same", "other", "same", "same", ""}},
};

class RadixSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(RadixSortTest, OrdersBytesUnsignedWithCountsKept) { ExpectSorted(GetParam().lines, GetParam().name); }

INSTANTIATE_TEST_SUITE_P(Cases, RadixSortTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Enough lines to be split by byte values and shared out to threads: generated lines with
// long shared beginnings and repeats, then the same lines behind a beginning of 30 equal bytes,
// so that every split happens deep in the lines.
TEST(RadixSortLargeTest, SplitsByBytesGiveTheComparisonOrder) {
  const std::vector<std::string> lines = GeneratedLines(200000, 11);
  ExpectSorted(lines, "generated");
  std::vector<std::string> deep;
  for (const std::string& line : lines) deep.push_back(std::string(30, 'x') + line);
  ExpectSorted(deep, "behind 30 equal bytes");
  // Short runs of lines that agree on their first eight or sixteen bytes, in every part of the
  // array: each run goes on to its lines' next bytes, and gets its first key back after.
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < 60000; ++i) {
    const std::string head = std::to_string(10000000 + i * 7919 % 9000);
    runs.push_back(head + std::to_string(i % 3));
    runs.push_back(head + "abcdefgh" + std::to_string(i % 5));
  }
  ExpectSorted(runs, "short runs of equal first keys");
}

// So many lines in several arrays that they are split on their first two bytes at once, and
// in one array so many that it is split in place in rounds: the order of std::sort, equal
// lines next to each other.
TEST(RadixSortLargeTest, ManyLinesOfSeveralArraysGiveTheComparisonOrder) {
  constexpr std::size_t kLines = 1100000;
  constexpr std::size_t kParts = 3;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < kLines; ++i) lines.push_back(std::to_string(i * 2654435761u % 1000003));
  std::vector<std::vector<morvak::HeldLine>> parts(kParts);
  for (std::size_t i = 0; i < kLines; ++i) parts[i % kParts].push_back(morvak::HeldLineAt(lines[i].data(), lines[i].size()));
  std::vector<morvak::HeldLine> in_place;
  for (const auto& part : parts) in_place.insert(in_place.end(), part.begin(), part.end());
  std::vector<morvak::HeldLine> into(kLines);
  morvak::RadixSortLinesInto({parts[0], parts[1], parts[2]}, into.data(), morvak::ThreadCount());
  std::vector<std::string_view> expected(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  for (std::size_t i = 0; i < kLines; ++i) ASSERT_EQ(into[i].text(), expected[i]) << "line " << i;
  // One array that large is split in place, in rounds of swaps.
  morvak::RadixSortLines(std::span<morvak::HeldLine>(in_place), morvak::ThreadCount());
  for (std::size_t i = 0; i < kLines; ++i) ASSERT_EQ(in_place[i].text(), expected[i]) << "in place, line " << i;
}

// Many copies of a few long lines, as a table without an index holds them: lines that differ
// only in their last byte, or only in their length, among copies of one another.
TEST(RadixSortLargeTest, CopiesOfLongLinesKeepTheirOrderAndCounts) {
  const std::string base(100, 'q');
  std::vector<std::string> lines;
  for (int i = 0; i < 30000; ++i) {
    switch (i % 4) {
      case 0: lines.push_back(base); break;
      case 1: lines.push_back(base + "a"); break;
      case 2: lines.push_back(base.substr(0, 99) + "p"); break;
      default: lines.push_back(base.substr(0, 96)); break;
    }
  }
  lines.push_back(base.substr(0, 50) + "z");
  ExpectSorted(lines, "copies");
}

}  // namespace
}  // namespace morvak::tests
