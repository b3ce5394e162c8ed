#include "morvak/output/count_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "morvak/common/memory_budget.h"
#include "morvak/output/line_output.h"

namespace morvak {
namespace {

constexpr unsigned kKeyBits = 64;
constexpr unsigned kDigitBits = 11;
constexpr std::size_t kDigitValues = std::size_t{1} << kDigitBits;
// A line held costs its CountedLine and the two keys PlacesByCount sorts it by.
constexpr std::size_t kBytesPerLine = sizeof(CountedLine) + kPlacesBytesPerLine;
constexpr std::size_t kFirstLines = 1024;
// A block of lines gathered in count order takes this share of the budget, within bounds: a
// large block keeps every thread of the writer busy.
constexpr std::size_t kGatherBudgetShare = 16;
constexpr std::size_t kFewestGathered = std::size_t{1} << 16;
constexpr std::size_t kMostGathered = std::size_t{1} << 20;

// Sorts the keys by their low `bits` bits, a digit at a time from the lowest.
void RadixSort(std::vector<std::uint64_t>& keys, unsigned bits) {
  std::vector<std::uint64_t> other(keys.size());
  for (unsigned shift = 0; shift < bits; shift += kDigitBits) {
    std::vector<std::size_t> starts(kDigitValues + 1);
    for (const std::uint64_t key : keys) ++starts[((key >> shift) & (kDigitValues - 1)) + 1];
    for (std::size_t digit = 1; digit <= kDigitValues; ++digit) starts[digit] += starts[digit - 1];
    for (const std::uint64_t key : keys) other[starts[(key >> shift) & (kDigitValues - 1)]++] = key;
    keys.swap(other);
  }
}

bool ByCount(const CountedLine& a, const CountedLine& b) { return a.count > b.count; }

}  // namespace

// Each line gets a key of its count's distance below the largest count, then its place:
// sorting the keys orders the lines by count and, within a count, keeps their byte order.
// Only the bits the keys use are sorted, a few passes where counts are small. Counts so far
// apart that key and place do not fit 64 bits are sorted by comparison.
std::vector<std::uint64_t> PlacesByCount(std::span<const CountedLine> lines) {
  std::vector<std::uint64_t> places(lines.size());
  if (lines.empty()) return places;
  const auto [most_often, least_often] = std::minmax_element(lines.begin(), lines.end(), ByCount);
  const std::uint64_t largest = most_often->count;
  const unsigned place_bits = static_cast<unsigned>(std::bit_width(lines.size() - 1));
  const unsigned count_bits = static_cast<unsigned>(std::bit_width(largest - least_often->count));
  for (std::size_t i = 0; i < lines.size(); ++i) places[i] = i;
  if (count_bits == 0) return places;
  if (place_bits + count_bits > kKeyBits) {
    std::stable_sort(places.begin(), places.end(), [&](auto a, auto b) { return ByCount(lines[a], lines[b]); });
    return places;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) places[i] = ((largest - lines[i].count) << place_bits) | i;
  RadixSort(places, place_bits + count_bits);
  const std::uint64_t place_mask = place_bits == 0 ? 0 : ~std::uint64_t{0} >> (kKeyBits - place_bits);
  for (std::uint64_t& place : places) place &= place_mask;
  return places;
}

// The lines are gathered in count order a block at a time, fetched ahead, as they lie all
// over memory.
void WriteByCount(std::span<const CountedLine> lines, std::size_t memory_budget, ThreadCount threads,
                  FileWriter& output) {
  const std::vector<std::uint64_t> places = PlacesByCount(lines);
  const std::size_t gathered =
      std::clamp(memory_budget / kGatherBudgetShare / sizeof(CountedLine), kFewestGathered, kMostGathered);
  std::vector<CountedLine> block;
  block.reserve(std::min(places.size(), gathered));
  for (std::size_t start = 0; start < places.size(); start += gathered) {
    const std::size_t end = std::min(places.size(), start + gathered);
    block.clear();
    WalkPrefetching(
        start, end, [&](std::size_t i) { return &lines[places[i]]; },
        [&](std::size_t i) { block.push_back(lines[places[i]]); });
    WriteSortedLines(block, RecordLayout::kCounted, memory_budget, threads, output);
  }
}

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
