// Counts as diagnostics show them: a comma before each group of three digits from the right,
// and none in a number of three digits or fewer.
#include "base/text/shown_text.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(ShownTextTest, GroupedSetsOffEachThousand) {
  const struct {
    std::uint64_t value;
    const char* shown;
  } cases[] = {
      {0, "0"},          {999, "999"},           {1000, "1,000"},
      {32766, "32,766"}, {100000, "100,000"},    {1234567, "1,234,567"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) EXPECT_EQ(Grouped(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace text
