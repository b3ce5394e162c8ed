#include "morvak/counting/line_table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/lines/byte_compare.h"
#include "morvak/common/failure.h"
#include "morvak/counting/radix_sort.h"

namespace morvak {
namespace {

constexpr std::size_t kInitialLines = 256;
constexpr std::size_t kInitialIndexSlots = 2 * kInitialLines;
// The index grows when a line would fill more than two thirds of it: probes stay short, and
// the index of a table of many distinct lines is not mostly empty memory.
constexpr std::size_t kIndexFullLines = 2;
constexpr std::size_t kIndexFullSlots = 3;
constexpr std::size_t kMaxLines = 0xFFFFFFFEull;
constexpr std::size_t kRehashPrefetchDistance = 16;
constexpr std::uint64_t kSlotCountWrap = std::uint64_t{1} << 32;
// The index and the line array double as they fill while that takes this small share of
// the budget, so that a small table reaches its size in few steps; beyond, they grow by
// half, as doubling would leave a large table's arrays up to half empty, and a table that
// must fit its budget has no room for that.
constexpr std::size_t kDoublingBudgetDivisor = 16;
// A reserved line array has this share more room than was asked for, and the index room for
// all of it, as the count asked for is an estimate.
constexpr std::size_t kReserveMarginDivisor = 8;
// A slot is looked at before it is filled; a line's place is filled first.
constexpr PageUse kIndexUse = PageUse::kReadFirst;
constexpr PageUse kLinesUse = PageUse::kWrittenFirst;

// The slots an index needs to hold `lines` lines at most two thirds full.
std::size_t IndexSlotsFor(std::size_t lines) { return (lines * kIndexFullSlots + kIndexFullLines - 1) / kIndexFullLines; }

}  // namespace

LineTable::LineTable(std::size_t memory_budget, Repeats repeats)
    : budget_(memory_budget),
      repeats_(repeats),
      arena_(ByteArena::ChunkSizeWithin(memory_budget)),
      index_(indexed() ? kInitialIndexSlots : 0, kIndexUse),
      index_slots_(indexed() ? kInitialIndexSlots : 0),
      lines_(indexed() ? kInitialLines : 0, kLinesUse),
      held_(indexed() ? 0 : kInitialLines, kLinesUse),
      lines_capacity_(kInitialLines) {}

void LineTable::Reserve(std::size_t lines, std::size_t line_size) {
  if (lines > kMaxLines) return;
  const std::size_t capacity = std::max(lines_capacity_, lines + lines / kReserveMarginDivisor);
  const std::size_t slots = indexed() ? std::max(index_slots_, IndexSlotsFor(capacity)) : 0;
  if (slots * sizeof(Slot) + capacity * LineBytes() + lines * line_size > budget_) return;
  if (slots > index_slots_) {
    index_ = PageArray<Slot>(slots, kIndexUse);
    index_slots_ = slots;
  }
  if (capacity > lines_capacity_) {
    if (indexed()) lines_ = PageArray<CountedLine>(capacity, kLinesUse);
    if (!indexed()) held_ = PageArray<HeldLine>(capacity, kLinesUse);
    lines_capacity_ = capacity;
  }
}

std::size_t LineTable::Grown(std::size_t count, std::size_t value_size) const {
  if (2 * count * value_size <= budget_ / kDoublingBudgetDivisor) return 2 * count;
  return count + count / 2;
}

std::size_t LineTable::UsedBytes() const {
  return arena_.allocated_bytes() + bytes_in_place_ + index_slots_ * sizeof(Slot) + lines_capacity_ * LineBytes();
}

bool LineTable::HoldsTail(const Slot& slot, std::string_view line) const {
  const CountedLine& known = lines_[slot.position - 1];
  return known.length == line.size() &&
         lines::SameBytes(known.bytes + kKeyBytes, line.data() + kKeyBytes, line.size() - kKeyBytes);
}

void LineTable::CarrySlotCount(const Slot& slot) { lines_[slot.position - 1].count += kSlotCountWrap; }

bool LineTable::Contains(std::string_view line, const LineKey& key) const {
  for (std::size_t slot = HomeSlot(key.hash);; slot = NextSlot(slot)) {
    const Slot& entry = index_[slot];
    if (entry.position == 0) return false;
    if (Holds(entry, line, key)) return true;
  }
}

bool LineTable::AddNew(std::string_view line, const LineKey& key, std::size_t slot) {
  const std::size_t slots_before = index_slots_;
  if (!MakeRoomForNew(arena_.GrowthFor(line.size()))) return false;
  if (index_slots_ != slots_before) {
    slot = HomeSlot(key.hash);
    while (index_[slot].position != 0) slot = NextSlot(slot);
  }
  lines_[size_] = CountedLine{arena_.Store(line), line.size(), 0, key.hash};
  ++size_;
  index_[slot] = Slot{{key.words[0], key.words[1], key.words[2]}, static_cast<std::uint32_t>(size_), 1};
  return true;
}

bool LineTable::Hold(std::string_view line) {
  if (!StoresLength(line.size())) {
    if (!MakeRoomForNew(arena_.GrowthFor(line.size()))) return false;
    const char* const bytes = arena_.Store(line);
    if (!AddressFits(bytes)) ThrowAddressTooHigh();
    held_[size_] = HeldLineAt(bytes, line.size());
  } else {
    // Such lines are few, and each has a copy made with its length in front.
    const std::uint64_t length = line.size();
    if (!MakeRoomForNew(arena_.GrowthFor(sizeof length + line.size()))) return false;
    std::string stored(sizeof length + line.size(), '\0');
    std::memcpy(stored.data(), &length, sizeof length);
    std::memcpy(stored.data() + sizeof length, line.data(), line.size());
    const char* const bytes = arena_.Store(stored) + sizeof length;
    if (!AddressFits(bytes)) ThrowAddressTooHigh();
    held_[size_] = HeldLineAt(bytes, line.size());
  }
  ++size_;
  return true;
}

bool LineTable::HoldInPlace(std::string_view line, const char* place) {
  if (!MakeRoomForNew(line.size())) return false;
  held_[size_] = HeldLineInPlace(line, place);
  bytes_in_place_ += line.size();
  ++size_;
  return true;
}

void LineTable::ThrowAddressTooHigh() {
  throw Failure(FailureKind::kRun, "the system gave memory at an address too high to keep a line's place in");
}

bool LineTable::MakeRoomForNew(std::size_t byte_growth) {
  const bool lines_full = size_ == lines_capacity_;
  const bool index_full = indexed() && (size_ + 1) * kIndexFullSlots > index_slots_ * kIndexFullLines;
  // While an array grows, the old one and the new one are both held.
  std::size_t growth = byte_growth;
  if (lines_full) growth += Grown(lines_capacity_, LineBytes()) * LineBytes();
  if (index_full) growth += Grown(index_slots_, sizeof(Slot)) * sizeof(Slot);
  if (size_ > 0 && (UsedBytes() + growth > budget_ || size_ >= kMaxLines)) return false;
  if (lines_full) GrowLines();
  if (index_full) GrowIndex();
  return true;
}

template <typename Line>
void LineTable::GrowArray(PageArray<Line>& lines, std::size_t capacity) const {
  PageArray<Line> grown(capacity, kLinesUse);
  std::copy(lines.get(), lines.get() + size_, grown.get());
  lines = std::move(grown);
}

void LineTable::GrowLines() {
  const std::size_t capacity = Grown(lines_capacity_, LineBytes());
  if (indexed()) GrowArray(lines_, capacity);
  if (!indexed()) GrowArray(held_, capacity);
  lines_capacity_ = capacity;
}

void LineTable::GrowIndex() {
  const std::size_t old_slots = index_slots_;
  const PageArray<Slot> old_index = std::move(index_);
  index_slots_ = Grown(old_slots, sizeof(Slot));
  index_ = PageArray<Slot>(index_slots_, kIndexUse);
  for (std::size_t i = 0; i < old_slots; ++i) {
    // The lines' hashes are read in index order, at random places: fetch them ahead.
    const std::size_t ahead = i + kRehashPrefetchDistance;
    if (ahead < old_slots && old_index[ahead].position != 0) __builtin_prefetch(&lines_[old_index[ahead].position - 1]);
    const Slot& entry = old_index[i];
    if (entry.position == 0) continue;
    std::size_t slot = HomeSlot(lines_[entry.position - 1].scratch);
    while (index_[slot].position != 0) slot = NextSlot(slot);
    index_[slot] = entry;
  }
}

void LineTable::FoldSlotCounts() {
  for (std::size_t i = 0; i < index_slots_; ++i) {
    // The lines are reached in index order, at random places: fetch them ahead.
    const std::size_t ahead = i + kRehashPrefetchDistance;
    if (ahead < index_slots_ && index_[ahead].position != 0) __builtin_prefetch(&lines_[index_[ahead].position - 1], 1);
    const Slot& entry = index_[i];
    if (entry.position != 0) lines_[entry.position - 1].count += entry.count;
  }
}

std::span<const CountedLine> LineTable::SortedLines(ThreadCount threads) {
  FoldSlotCounts();
  RadixSortLines({lines_.get(), size_}, threads);
  return {lines_.get(), size_};
}

std::span<const HeldLine> LineTable::SortedHeldLines(ThreadCount threads) {
  RadixSortLines({held_.get(), size_}, threads);
  return {held_.get(), size_};
}

std::span<CountedLine> LineTable::TakeLines() {
  FoldSlotCounts();
  index_ = PageArray<Slot>();
  return {lines_.get(), size_};
}

void LineTable::EmptyIndex() {
  if (index_.empty()) {
    index_ = PageArray<Slot>(kInitialIndexSlots, kIndexUse);
    index_slots_ = kInitialIndexSlots;
  } else {
    std::fill(index_.get(), index_.get() + index_slots_, Slot{});
  }
}

void LineTable::Clear() {
  if (indexed()) EmptyIndex();
  size_ = 0;
  bytes_in_place_ = 0;
  arena_.Reset();
}

}  // namespace morvak
