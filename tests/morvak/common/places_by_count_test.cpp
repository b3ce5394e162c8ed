// The order by count of distinct lines in memory, as places: the order a stable comparison
// sort gives, for equal counts, small ones and ones far apart, and for no lines, one and many.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "large_counts.h"
#include "morvak/common/places_by_count.h"

namespace morvak::tests {
namespace {

using morvak::CountedLine;

// Distinct lines in byte order with random counts; the model sorts their places by comparison.
TEST(PlacesByCountTest, PlacesByCountGiveTheComparisonOrder) {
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

}  // namespace
}  // namespace morvak::tests
