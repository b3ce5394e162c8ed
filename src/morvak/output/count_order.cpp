#include "morvak/output/count_order.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "morvak/common/places_by_count.h"
#include "morvak/output/line_output.h"

namespace morvak {
namespace {

// A block of lines gathered in count order takes this share of the budget, within bounds: a
// large block keeps every thread of the writer busy.
constexpr std::size_t kGatherBudgetShare = 16;
constexpr std::size_t kFewestGathered = std::size_t{1} << 16;
constexpr std::size_t kMostGathered = std::size_t{1} << 20;

}  // namespace

// The lines are gathered in count order a block at a time, fetched ahead, as they lie all
// over memory.
void WriteByCount(std::span<const CountedLine> lines, LineLayout layout, std::size_t memory_budget,
                  ThreadCount threads, FileWriter& output) {
  const std::vector<std::uint64_t> places = PlacesByCount(lines);
  const std::size_t gathered =
      std::clamp(memory_budget / kGatherBudgetShare / sizeof(CountedLine), kFewestGathered, kMostGathered);
  const std::unique_ptr<CountedLine[]> block(new CountedLine[std::min(places.size(), gathered)]);
  for (std::size_t start = 0; start < places.size(); start += gathered) {
    const std::size_t end = std::min(places.size(), start + gathered);
    WalkPrefetching(
        start, end, [&](std::size_t i) { return &lines[places[i]]; },
        [&](std::size_t i) { block[i - start] = lines[places[i]]; });
    WriteSortedLines({block.get(), end - start}, layout, memory_budget, threads, output);
  }
}

}  // namespace morvak
