// Puts counted lines in the order of a frequency list: by count, the largest first, equal
// counts in byte order of the line. WriteByCount writes distinct lines held in memory so.
// CountSpills takes the merged lines, in byte order, within a memory budget: what it holds
// when full is ordered so and written as a spill (spill_file.h) of its own, and the spills
// are then merged by count (spill_merge.h); when nothing spilled, the lines it holds are the answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "morvak/common/counted_line.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/line_sink.h"
#include "morvak/common/threads.h"
#include "morvak/common/byte_arena.h"
#include "morvak/spills/spill_file.h"

namespace morvak {

// What PlacesByCount takes for each line beside the lines: its key and a copy to sort it by.
inline constexpr std::size_t kPlacesBytesPerLine = 2 * sizeof(std::uint64_t);

// Where each line stands in the order by count: the first is lines[places[0]], and so on.
// REQUIRES (for both): the lines are distinct and in byte order.
std::vector<std::uint64_t> PlacesByCount(std::span<const CountedLine> lines);
// Writes the lines by count as counted records (line_records.h).
void WriteByCount(std::span<const CountedLine> lines, std::size_t memory_budget, ThreadCount threads,
                  FileWriter& output);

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
