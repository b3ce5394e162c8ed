/*
 * Merges spills into a sink that lays out each line as it arrives or, for the order by count,
 * merges by line first, so that a line's count is complete before it is ordered by it.
 */
#include "morvak/output/spills_output.h"

#include "morvak/output/count_order.h"
#include "morvak/output/line_output.h"
#include "morvak/spills/count_spills.h"
#include "morvak/spills/spill_merge.h"

namespace morvak {
namespace {

void MergeByCount(Spills& spills, MergeFiles& files, LineLayout layout, std::size_t memory_budget,
                  ThreadCount threads, FileWriter& output, Progress& progress) {
  const std::size_t half = memory_budget / 2;
  MergeInPasses(spills, files, half, threads, progress, MergeSpills, LastPass::kEvery);
  // Made after the passes, which may change the spills and so the file it must keep away from.
  CountSpills by_count(half, threads, files.Without(spills));
  MergeGroup(spills.begin(), spills.end(), half, progress, MergeSpills, by_count);
  // The lines have all reached by_count by now, so the spills' space can go before a second merge
  // needs room.
  for (const Spill& spill : spills) spill.file->Release(spill);
  if (!by_count.spilled()) return WriteByCount(by_count.held(), layout, memory_budget, threads, output);
  Spills count_spills = by_count.TakeSpills();
  // The first merge is over, so this one gets the whole budget.
  LaidOutLines sink(output, layout);
  MergeAll(count_spills, files, memory_budget, threads, progress, MergeSpillsByCount, sink);
}

}  // namespace

void WriteSpills(Spills& spills, MergeFiles& files, OutputShape shape, std::size_t memory_budget, ThreadCount threads,
                 FileWriter& output, Progress& progress) {
  if (shape.by_count) return MergeByCount(spills, files, shape.layout, memory_budget, threads, output, progress);
  LaidOutLines sink(output, shape.layout);
  MergeAll(spills, files, memory_budget, threads, progress, MergeSpills, sink);
}

}  // namespace morvak
