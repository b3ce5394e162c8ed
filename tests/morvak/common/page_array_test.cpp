// Arrays joined into one: every value each array held comes out once, whichever way the join
// went (pages moved for large arrays, values copied for small ones), and nothing else does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "base/platform/zeroed_pages.h"
#include "morvak/common/page_array.h"

namespace morvak::tests {
namespace {

// A value of 24 bytes, which does not divide a page: its runs of values fill whole pages only three at a
// time, so that an array's last values are copied rather than moved.
struct Value {
  std::uint64_t array;
  std::uint64_t index;
  std::uint64_t check;
  bool operator<(const Value& other) const {
    return array < other.array || (array == other.array && index < other.index);
  }
  bool operator==(const Value& other) const = default;
};

Value ValueAt(std::uint64_t array, std::uint64_t index) { return {array, index, array * 1000003 + index * 7919}; }

struct JoinCase {
  std::string name;
  std::vector<std::size_t> capacities;
  std::vector<std::size_t> used;
};

// Capacities of 64 KiB and more are mapped arrays, whose pages move; smaller ones come from the
// heap. 512 values of 24 bytes are three pages.
const std::vector<JoinCase> kJoinCases = {
    {"two mapped, part used", {100000, 90000}, {70001, 65535}},
    {"mapped, used to the end", {4096, 8192}, {4096, 8192}},
    {"used a whole run of pages, and one value past it", {3000, 3000}, {1536, 1537}},
    {"fewer values than a run", {3000, 3000, 3000}, {100, 511, 0}},
    {"one array", {50000}, {49999}},
    {"many arrays, an empty one among them", {20000, 0, 20000, 30000, 5000, 20000}, {19999, 0, 1, 30000, 4000, 12345}},
    {"small arrays from the heap", {100, 200}, {99, 200}},
    {"heap and mapped together", {100, 50000}, {100, 40000}},
    {"nothing used", {20000, 20000}, {0, 0}},
    {"huge pages", {600000, 500000}, {599999, 262145}},
};

TEST(PageArrayTest, JoinedHoldsEveryUsedValueOnce) {
  for (const JoinCase& test : kJoinCases) {
    std::vector<PageArray<Value>> arrays;
    std::vector<Value> expected;
    for (std::size_t a = 0; a < test.capacities.size(); ++a) {
      arrays.emplace_back(test.capacities[a], PageUse::kWrittenFirst);
      for (std::size_t i = 0; i < test.used[a]; ++i) {
        arrays.back()[i] = ValueAt(a, i);
        expected.push_back(ValueAt(a, i));
      }
      // Past the used values: what must not come out.
      for (std::size_t i = test.used[a]; i < test.capacities[a]; ++i) arrays.back()[i] = {a, i, 0};
    }
    const PageArray<Value> joined = PageArray<Value>::Joined(arrays, test.used);
    ASSERT_EQ(joined.size(), expected.size()) << test.name;
    std::vector<Value> got(joined.get(), joined.get() + joined.size());
    std::sort(got.begin(), got.end());
    EXPECT_TRUE(got == expected) << test.name;
    for (const PageArray<Value>& array : arrays) EXPECT_TRUE(array.empty()) << test.name;
  }
}

// The values come in the order the join names: each array's after the one before, but for the
// last values of each (past its last whole run of pages), which come last, in the same order.
TEST(PageArrayTest, JoinedKeepsEachArraysValuesInOrder) {
  std::vector<PageArray<Value>> arrays;
  const std::vector<std::size_t> used = {70000, 50000};
  for (std::size_t a = 0; a < used.size(); ++a) {
    arrays.emplace_back(used[a] + 1000, PageUse::kWrittenFirst);
    for (std::size_t i = 0; i < used[a]; ++i) arrays.back()[i] = ValueAt(a, i);
  }
  const PageArray<Value> joined = PageArray<Value>::Joined(arrays, used);
  // A run: the fewest values that fill whole pages (512 of 4 KiB pages, three of them).
  const std::size_t run = std::lcm(platform::PageBytes(), sizeof(Value)) / sizeof(Value);
  std::vector<Value> expected;
  for (std::size_t a = 0; a < used.size(); ++a) {
    for (std::size_t i = 0; i < used[a] / run * run; ++i) expected.push_back(ValueAt(a, i));
  }
  for (std::size_t a = 0; a < used.size(); ++a) {
    for (std::size_t i = used[a] / run * run; i < used[a]; ++i) expected.push_back(ValueAt(a, i));
  }
  ASSERT_EQ(joined.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), joined.get()));
}

}  // namespace
}  // namespace morvak::tests
