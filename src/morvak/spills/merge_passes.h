// The merge of many spills within a memory budget. One merge reads at most a fan-in of
// spills at once, each through a read buffer of its share of the budget; more spills are
// first merged in passes, each pass merging groups of them into one spill each, until one
// merge can read them all. The passes take turns between two spill files (MergeFiles), so
// that each holds about the input at most.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "morvak/common/line_sink.h"
#include "morvak/common/progress.h"
#include "morvak/common/threads.h"
#include "morvak/spills/spill_file.h"

namespace morvak {

// How the lines of spills merge: MergeSpills or MergeSpillsByCount (spill_merge.h).
using MergeOrder = void (*)(std::span<SpillReader* const>, LineSink&);

// The two spill files that passes of merges alternate between: the first counting piece's,
// and one made when first needed. A pass reads the spills in one and writes what it merges to
// the other, which the pass before emptied.
class MergeFiles {
 public:
  explicit MergeFiles(SpillFile& first) : first_(first) {}

  // The first of the two that holds none of `spills`; the second when both hold some.
  SpillFile& Without(const Spills& spills);

 private:
  SpillFile& first_;
  std::unique_ptr<SpillFile> second_;
};

// Merges the spills from `first` to `last` into `sink` at once, each read through a buffer of
// its share of `memory_budget` (within bounds), counting their bytes in `progress`. A sort
// gives it no more than its fan-in, so that the buffers stay large.
void MergeGroup(Spills::iterator first, Spills::iterator last, std::size_t memory_budget, Progress& progress,
                MergeOrder merge, LineSink& sink);

// How the last pass ends: having merged as few spills as it can, or having merged every
// spill, so that all lie in one file and the other is free for what the last merge writes.
enum class LastPass { kFewest, kEvery };

// Merges the spills in passes until one merge can read them all; `spills` are then the
// merged ones.
void MergeInPasses(Spills& spills, MergeFiles& files, std::size_t memory_budget, ThreadCount threads,
                   Progress& progress, MergeOrder merge, LastPass last_pass);

// Merges the spills into `sink` within `memory_budget`, in passes first when there are more
// than one merge can read.
void MergeAll(Spills& spills, MergeFiles& files, std::size_t memory_budget, ThreadCount threads, Progress& progress,
              MergeOrder merge, LineSink& sink);

}  // namespace morvak
