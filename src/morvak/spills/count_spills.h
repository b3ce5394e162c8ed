// Takes merged lines, in byte order, within a memory budget, for the order by count
// (places_by_count.h): what it holds when full is put in that order and written as a spill
// (spill_file.h) of its own, and the spills are then merged by count (spill_merge.h); when
// nothing spilled, the lines it holds are the answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "morvak/common/byte_arena.h"
#include "morvak/common/counted_line.h"
#include "morvak/common/line_sink.h"
#include "morvak/common/threads.h"
#include "morvak/spills/spill_file.h"

namespace morvak {

class CountSpills final : public LineSink {
 public:
  // Spills go to the end of `spill_file`, which no one else writes to meanwhile.
  CountSpills(std::size_t memory_budget, ThreadCount threads, SpillFile& spill_file);

  // REQUIRES: lines come distinct and in byte order.
  void AppendLine(std::string_view line, std::uint64_t count) override;
  bool spilled() const { return !spills_.empty(); }
  // The lines held, in byte order, valid while this lives. REQUIRES: nothing spilled.
  std::span<const CountedLine> held() const { return lines_; }
  // Spills what is held and hands over every spill.
  std::vector<Spill> TakeSpills();

 private:
  std::size_t CapacityFor(std::size_t lines, std::size_t arena_bytes) const;
  bool Fits(std::size_t line_size) const;
  void SpillHeld();

  std::size_t budget_;
  ThreadCount threads_;
  SpillFile& spill_file_;
  ByteArena arena_;
  std::vector<CountedLine> lines_;
  std::vector<Spill> spills_;
};

}  // namespace morvak
