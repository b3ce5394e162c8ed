// The count field of the counted layout: right-aligned in seven characters and a blank, or as
// wide as the count when it has more digits, up to 20; the records' size says the same.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "large_counts.h"
#include "morvak/common/line_records.h"
#include "test_support.h"

namespace morvak::tests {
namespace {

TEST(LineRecordsTest, CountFieldIsSevenWideOrAsWideAsTheCount) {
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

}  // namespace
}  // namespace morvak::tests
