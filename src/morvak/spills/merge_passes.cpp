/*
 * Brings a list of spills down to a number that one merge can read, then merges those into the
 * sink. Each merge within a pass writes one new spill and releases its sources, and the results
 * take their place in the list, so the next pass starts from what the last one left. The
 * MergeOrder function passed in does the comparing; the code here settles the grouping, the buffer
 * sizes and the file written to.
 */
#include "morvak/spills/merge_passes.h"

#include <algorithm>
#include <cstdint>

#include "morvak/common/memory_budget.h"

namespace morvak {
namespace {

constexpr std::size_t kSmallestSpillReadBuffer = 16 * 1024;
constexpr std::size_t kLargestSpillReadBuffer = std::size_t{1} << 20;
// Spills merged at once: more make each spill's reads smaller and each line's way through the
// heap longer.
constexpr std::size_t kMaxSpillsPerMerge = 128;

// One share of the budget is left beside those of the spills read: 1 MiB makes 64 buffers of 16
// KiB, so 63 spills merge at once. The lower bound is 2 because merging one spill into one would
// not shorten the list.
std::size_t FanIn(std::size_t memory_budget) {
  return std::clamp(memory_budget / kSmallestSpillReadBuffer - 1, std::size_t{2}, kMaxSpillsPerMerge);
}

// Merges the spills from `first` to `last` into one spill in `into` and gives their space back.
Spill MergeInto(SpillFile& into, Spills::iterator first, Spills::iterator last, std::size_t memory_budget,
                ThreadCount threads, Progress& progress, MergeOrder merge) {
  SpillWriter writer(into, BufferSizeFor(memory_budget), threads);
  MergeGroup(first, last, memory_budget, progress, merge, writer);
  const Spill merged = writer.Finish();
  // The sources are read until the merge is done, so their space can be given back only now.
  for (auto spill = first; spill != last; ++spill) spill->file->Release(*spill);
  return merged;
}

}  // namespace

SpillFile& MergeFiles::Without(const Spills& spills) {
  const auto holds = [&spills](const SpillFile* file) {
    return std::any_of(spills.begin(), spills.end(), [file](const Spill& spill) { return spill.file == file; });
  };
  if (!holds(&first_)) return first_;
  if (!second_) second_ = std::make_unique<SpillFile>(first_.directory());
  return *second_;
}

void MergeGroup(Spills::iterator first, Spills::iterator last, std::size_t memory_budget, Progress& progress,
                MergeOrder merge, LineSink& sink) {
  const auto count = static_cast<std::size_t>(last - first);
  // With 64 MiB, 7 spills have a share of 8 MiB each and are held to 1 MiB.
  const std::size_t buffer_size =
      std::clamp(memory_budget / (count + 1), kSmallestSpillReadBuffer, kLargestSpillReadBuffer);
  std::vector<SpillReader> readers;
  // `pointers` refers to elements of `readers`, which therefore must not reallocate while it
  // grows.
  readers.reserve(count);
  std::vector<SpillReader*> pointers;
  std::uint64_t spill_bytes = 0;
  for (auto spill = first; spill != last; ++spill) spill_bytes += spill->size;
  progress.StartMerge(spill_bytes);
  for (auto spill = first; spill != last; ++spill) {
    readers.emplace_back(*spill, buffer_size, progress);
    pointers.push_back(&readers.back());
  }
  merge(pointers, sink);
}

// A pass merges groups of about equal number; the last, unless it must merge every spill,
// only as many groups as bring the spills down to what one merge reads.
void MergeInPasses(Spills& spills, MergeFiles& files, std::size_t memory_budget, ThreadCount threads,
                   Progress& progress, MergeOrder merge, LastPass last_pass) {
  const std::size_t fan_in = FanIn(memory_budget);
  while (spills.size() > fan_in) {
    SpillFile& into = files.Without(spills);
    const std::size_t groups = (spills.size() + fan_in - 1) / fan_in;
    // Each group of fan_in spills merged leaves fan_in - 1 fewer.
    const std::size_t enough = (spills.size() - fan_in + fan_in - 2) / (fan_in - 1);
    // With a fan-in of 4 and 10 spills, `enough` is 2 and `groups` is 3: two merges of 4 leave 2
    // merged and 2 untouched spills, which one merge can read. `enough` being below `groups` also
    // keeps `end` inside the list.
    if (last_pass == LastPass::kFewest && enough < groups) {
      const auto end = spills.begin() + static_cast<std::ptrdiff_t>(enough * fan_in);
      Spills merged;
      for (auto first = spills.begin(); first != end; first += static_cast<std::ptrdiff_t>(fan_in)) {
        merged.push_back(
            MergeInto(into, first, first + static_cast<std::ptrdiff_t>(fan_in), memory_budget, threads, progress, merge));
      }
      spills.erase(spills.begin(), end);
      spills.insert(spills.end(), merged.begin(), merged.end());
      return;
    }
    Spills merged;
    for (std::size_t group = 0, first = 0; group < groups; ++group) {
      // 10 spills in 3 groups end at 3, 6 and 10. Dividing this way keeps each group within the
      // fan-in and makes the last one end at the list's end.
      const std::size_t last = (group + 1) * spills.size() / groups;
      merged.push_back(MergeInto(into, spills.begin() + static_cast<std::ptrdiff_t>(first),
                                 spills.begin() + static_cast<std::ptrdiff_t>(last), memory_budget, threads, progress,
                                 merge));
      first = last;
    }
    spills = std::move(merged);
  }
}

void MergeAll(Spills& spills, MergeFiles& files, std::size_t memory_budget, ThreadCount threads, Progress& progress,
              MergeOrder merge, LineSink& sink) {
  MergeInPasses(spills, files, memory_budget, threads, progress, merge, LastPass::kFewest);
  MergeGroup(spills.begin(), spills.end(), memory_budget, progress, merge, sink);
}

}  // namespace morvak
