#include "morvak/spills/count_spills.h"

#include <algorithm>

#include "morvak/common/memory_budget.h"
#include "morvak/common/places_by_count.h"

namespace morvak {
namespace {

// A line held costs its CountedLine and the two keys PlacesByCount sorts it by.
constexpr std::size_t kBytesPerLine = sizeof(CountedLine) + kPlacesBytesPerLine;
constexpr std::size_t kFirstLines = 1024;

}  // namespace

CountSpills::CountSpills(std::size_t memory_budget, ThreadCount threads, SpillFile& spill_file)
    : budget_(memory_budget),
      threads_(threads),
      spill_file_(spill_file),
      arena_(ByteArena::ChunkSizeWithin(memory_budget)) {}

// The capacity the line array needs for `lines` lines beside `arena_bytes` of line bytes: it
// grows by half, as doubling would leave it up to half empty in a budget it must fit, and
// not past what the budget leaves.
std::size_t CountSpills::CapacityFor(std::size_t lines, std::size_t arena_bytes) const {
  const std::size_t capacity = lines_.capacity();
  if (lines <= capacity) return capacity;
  const std::size_t left = (budget_ - std::min(budget_, arena_bytes)) / kBytesPerLine;
  return std::max(lines, std::min(capacity + std::max(kFirstLines, capacity / 2), left));
}

bool CountSpills::Fits(std::size_t line_size) const {
  const std::size_t arena_bytes = arena_.allocated_bytes() + arena_.GrowthFor(line_size);
  return arena_bytes + CapacityFor(lines_.size() + 1, arena_bytes) * kBytesPerLine <= budget_;
}

// An empty buffer takes any line.
void CountSpills::AppendLine(std::string_view line, std::uint64_t count) {
  if (!lines_.empty() && !Fits(line.size())) SpillHeld();
  const char* bytes = arena_.Store(line);
  lines_.reserve(CapacityFor(lines_.size() + 1, arena_.allocated_bytes()));
  lines_.push_back({bytes, line.size(), count, 0});
}

void CountSpills::SpillHeld() {
  SpillWriter writer(spill_file_, BufferSizeFor(budget_), threads_);
  const std::vector<std::uint64_t> places = PlacesByCount(lines_);
  WalkPrefetching(
      0, places.size(), [&](std::size_t i) { return lines_[places[i]].bytes; },
      [&](std::size_t i) { writer.AppendLine(lines_[places[i]].text(), lines_[places[i]].count); });
  spills_.push_back(writer.Finish());
  lines_.clear();
  arena_.Reset();
}

std::vector<Spill> CountSpills::TakeSpills() {
  if (!lines_.empty()) SpillHeld();
  return std::move(spills_);
}

}  // namespace morvak
