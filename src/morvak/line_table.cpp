/*
 * Keeps each distinct line once in an array, with its text in the arena and a linear-probing index
 * that leads from a line's hash to its array position. Add looks the line up first and asks for
 * room only when it is new, so repeats are counted even in a full table. SortedLines ends a
 * filling phase, and Clear starts the next one with the arrays at the size they have reached.
 */
#include "morvak/line_table.h"

#include <algorithm>
#include <cstring>

#include "morvak/line_hash.h"
#include "morvak/line_sort.h"

namespace talverin::morvak {
namespace {

constexpr std::size_t kInitialLines = 256;
constexpr std::size_t kInitialIndexSlots = 2 * kInitialLines;
// The index grows before it is half full, which keeps probe sequences short.
constexpr std::size_t kIndexSlotsPerLine = 2;
constexpr std::size_t kSmallestArenaChunk = 4096;
constexpr std::size_t kLargestArenaChunk = std::size_t{1} << 20;
constexpr std::size_t kArenaChunksPerBudget = 16;
constexpr std::uint64_t kPositionMask = 0xFFFFFFFFull;
// A slot stores the position plus one in 32 bits, so the count must stay below the mask.
constexpr std::size_t kMaxLines = kPositionMask - 1;
constexpr int kTagShift = 32;

std::uint64_t TagOf(std::uint64_t hash) { return hash >> kTagShift; }

}  // namespace

LineTable::LineTable(std::size_t memory_budget)
    : budget_(memory_budget),
      arena_(std::clamp(memory_budget / kArenaChunksPerBudget, kSmallestArenaChunk, kLargestArenaChunk)),
      index_(new std::uint64_t[kInitialIndexSlots]()),
      index_mask_(kInitialIndexSlots - 1),
      lines_(new CountedLine[kInitialLines]),
      lines_capacity_(kInitialLines) {}

std::size_t LineTable::UsedBytes() const {
  return arena_.allocated_bytes() + (index_mask_ + 1) * sizeof(std::uint64_t) + lines_capacity_ * sizeof(CountedLine);
}

// The slot that holds the line, or the empty slot where it belongs.
std::size_t LineTable::FindSlot(std::string_view line, std::uint64_t hash) const {
  const std::uint64_t tag = TagOf(hash);
  // The low hash bits choose the slot and the high ones form the tag, so a text comparison is
  // rarely wasted. The search ends because at least half of the slots stay empty.
  for (std::size_t slot = hash & index_mask_;; slot = (slot + 1) & index_mask_) {
    const std::uint64_t entry = index_[slot];
    if (entry == 0) return slot;
    if ((entry >> kTagShift) != tag) continue;
    const CountedLine& known = lines_[(entry & kPositionMask) - 1];
    if (known.length == line.size() && std::memcmp(known.bytes, line.data(), line.size()) == 0) return slot;
  }
}

bool LineTable::Add(std::string_view line) {
  const std::uint64_t hash = HashLine(line.data(), line.size());
  std::size_t slot = FindSlot(line, hash);
  if (index_[slot] != 0) {
    ++lines_[(index_[slot] & kPositionMask) - 1].count;
    return true;
  }
  const std::size_t mask_before = index_mask_;
  if (!MakeRoomForNew(line.size())) return false;
  // Growing the index moves every entry, so the slot found before no longer holds.
  if (index_mask_ != mask_before) slot = FindSlot(line, hash);
  lines_[size_] = CountedLine{arena_.Store(line), line.size(), 1, hash};
  ++size_;
  // Since size_ is already raised, it is the position plus one: the first line stores 1, and an
  // entry is never 0.
  index_[slot] = (TagOf(hash) << kTagShift) | size_;
  return true;
}

bool LineTable::MakeRoomForNew(std::size_t line_size) {
  const bool lines_full = size_ == lines_capacity_;
  const bool index_full = (size_ + 1) * kIndexSlotsPerLine > index_mask_ + 1;
  std::size_t growth = arena_.GrowthFor(line_size);
  // The old array is still in UsedBytes and lives until the copy is done, so going from 256 to 512
  // lines adds all 512 here.
  if (lines_full) growth += 2 * lines_capacity_ * sizeof(CountedLine);
  if (index_full) growth += 2 * (index_mask_ + 1) * sizeof(std::uint64_t);
  // The check comes before any growth, so a refusal leaves the table unchanged; an empty table
  // skips it.
  if (size_ > 0 && (UsedBytes() + growth > budget_ || size_ >= kMaxLines)) return false;
  if (lines_full) GrowLines();
  if (index_full) GrowIndex();
  return true;
}

void LineTable::GrowLines() {
  const std::size_t capacity = 2 * lines_capacity_;
  std::unique_ptr<CountedLine[]> lines(new CountedLine[capacity]);
  std::copy(lines_.get(), lines_.get() + size_, lines.get());
  lines_ = std::move(lines);
  lines_capacity_ = capacity;
}

void LineTable::GrowIndex() {
  const std::size_t slots = 2 * (index_mask_ + 1);
  // The index is rebuilt from lines_ alone, so the old one is released first and the two are never
  // held together.
  index_.reset();
  index_.reset(new std::uint64_t[slots]());
  index_mask_ = slots - 1;
  for (std::size_t i = 0; i < size_; ++i) {
    // Until SortedLines runs, scratch holds the full hash. The stored lines are distinct, so the
    // first empty slot will do without comparing text: a hash ending in 0x300 moves from slot 256
    // of 512 to slot 768 of 1024.
    const std::uint64_t hash = lines_[i].scratch;
    std::size_t slot = hash & index_mask_;
    while (index_[slot] != 0) slot = (slot + 1) & index_mask_;
    index_[slot] = (TagOf(hash) << kTagShift) | (i + 1);
  }
}

std::span<const CountedLine> LineTable::SortedLines() {
  const std::span<CountedLine> lines(lines_.get(), size_);
  // The index keeps the old positions, so an Add after this could raise the count of another line.
  SortLines(lines);
  return lines;
}

void LineTable::Clear() {
  // Stale slots would still lead to old lines, so the whole index is zeroed; the line array needs
  // no clearing because size_ bounds its use.
  std::fill(index_.get(), index_.get() + index_mask_ + 1, 0);
  size_ = 0;
  arena_.Reset();
}

}  // namespace talverin::morvak
