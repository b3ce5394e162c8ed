// The figures of the progress line through the passes of a sort: the reading of the input (a
// copy of a pipe first, or a pipe read as it comes) and merges in several passes, each
// planned as it begins. Done and planned bytes only ever grow, and end equal.
#include "morvak/common/progress_figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace morvak::tests {
namespace {

constexpr std::uint64_t kMegabyte = 1000 * 1000;

struct Pass {
  std::optional<std::uint64_t> megabytes;  // unset: not known in advance
  bool merging;
  std::uint64_t done_megabytes;
};

// Runs the passes in steps of a megabyte; the figures never shrink, and the texts after each
// pass are those given.
void ExpectGrowingFigures(const std::vector<Pass>& passes, const std::vector<std::string>& texts_after) {
  ProgressFigures figures;
  std::uint64_t done = 0;
  std::uint64_t planned = 0;
  for (std::size_t i = 0; i < passes.size(); ++i) {
    figures.StartPass(passes[i].megabytes ? std::optional(*passes[i].megabytes * kMegabyte) : std::nullopt,
                      passes[i].merging);
    for (std::uint64_t step = 0; step < passes[i].done_megabytes; ++step) {
      figures.Add(kMegabyte);
      EXPECT_GE(figures.done(), done);
      EXPECT_GE(figures.planned(), planned) << "pass " << i << ", step " << step;
      EXPECT_LE(figures.done(), figures.planned());
      done = figures.done();
      planned = figures.planned();
    }
    EXPECT_EQ(figures.Text(), texts_after[i]) << "pass " << i;
  }
  EXPECT_EQ(figures.done(), figures.planned());
}

TEST(ProgressFiguresTest, OnlyGrowThroughEveryPass) {
  // A file, then a merge in three passes: two groups of spills and the last one, which reads
  // the groups' merged spills again.
  ExpectGrowingFigures({{18, false, 18}, {10, true, 10}, {8, true, 8}, {19, true, 19}},
                       {"morvak: 18.0 of 18.0 MB read", "morvak: 28.0 of 28.0 MB read and merged",
                        "morvak: 36.0 of 36.0 MB read and merged", "morvak: 55.0 of 55.0 MB read and merged"});
  // A pipe copied, then the copy read and merged.
  ExpectGrowingFigures({{std::nullopt, false, 5}, {5, false, 5}, {7, true, 7}},
                       {"morvak: 5.0 MB read", "morvak: 10.0 of 10.0 MB read", "morvak: 17.0 of 17.0 MB read and merged"});
  // A FIFO read as it comes, without a pass started: then its spills merged.
  ProgressFigures fifo;
  fifo.Add(3 * kMegabyte);
  EXPECT_EQ(fifo.Text(), "morvak: 3.0 MB read");
  fifo.StartPass(4 * kMegabyte, true);
  fifo.Add(kMegabyte);
  EXPECT_EQ(fifo.Text(), "morvak: 4.0 of 7.0 MB read and merged");
  // A file that grows while it is read: never less planned than done.
  ExpectGrowingFigures({{2, false, 3}}, {"morvak: 3.0 of 3.0 MB read"});
}

}  // namespace
}  // namespace morvak::tests
