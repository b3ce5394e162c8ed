// Puts counted lines in the order of a frequency list: by count, the largest first, equal
// counts in byte order of the line. SortByCount reorders distinct lines held in memory.
// CountRuns takes the merged lines, in byte order, within a memory budget: what it holds
// when full is ordered so and spilled as a run (run_file.h) of its own, and the runs are then
// merged by count (run_merge.h); when nothing spilled, the lines it holds are the answer.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "morvak/byte_arena.h"
#include "morvak/counted_line.h"
#include "morvak/line_sink.h"
#include "morvak/run_file.h"

namespace talverin::morvak {

// REQUIRES: the lines are distinct and in byte order.
void SortByCount(std::span<CountedLine> lines);

class CountRuns final : public LineSink {
 public:
  // Runs go to the end of `spill_file`, which no one else writes to meanwhile.
  CountRuns(std::size_t memory_budget, SpillFile& spill_file);

  // REQUIRES: lines come distinct and in byte order.
  void Take(std::string_view line, std::uint64_t count) override;
  bool spilled() const { return !runs_.empty(); }
  // The lines held, ordered by count, valid while this lives. REQUIRES: nothing spilled.
  std::span<const CountedLine> SortedHeld();
  // Spills what is held and hands over every run.
  std::vector<Run> TakeRuns();

 private:
  std::size_t CapacityFor(std::size_t lines, std::size_t arena_bytes) const;
  bool Fits(std::size_t line_size) const;
  void Spill();

  std::size_t budget_;
  SpillFile& spill_file_;
  ByteArena arena_;
  std::vector<CountedLine> lines_;
  std::vector<Run> runs_;
};

}  // namespace talverin::morvak
