// Counts equal lines: a hash table of distinct lines with their counts, its bytes held in an
// arena, everything inside a memory budget. When a new line would take the table past the
// budget, Add refuses it, so the caller can spill the table, Clear it and add the
// line again. An empty table takes any line, however long.
//
// A table told that its lines seldom repeat keeps no index: it holds every line as it comes,
// counted once, as a held line (held_line.h), and gives them up sorted with the equal ones
// next to each other, for whoever writes them to join. Looking every line up in an index, and
// the index's memory, would cost more than the few repeats save. Such a table may also keep
// the place of bytes that stay where they are (a mapped file) rather than a copy of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "morvak/common/counted_line.h"
#include "morvak/common/threads.h"
#include "morvak/common/byte_arena.h"
#include "morvak/counting/held_line.h"
#include "morvak/counting/line_hash.h"
#include "morvak/common/page_array.h"

namespace morvak {

// How often the lines a table is given repeat: what decides whether it keeps an index.
enum class Repeats { kOften, kSeldom };

inline constexpr std::size_t kCachedIndexBytes = std::size_t{4} << 20;
inline constexpr int kLastKeyByteShift = 56;

class LineTable {
 public:
  explicit LineTable(std::size_t memory_budget, Repeats repeats = Repeats::kOften);

  // Makes room for `lines` distinct lines of about `line_size` bytes each at once, so that the
  // index and the line array need not grow to that size step by step; nothing when the index,
  // the line array and those lines' bytes would not fit the budget together, as such a table
  // spills before it holds them anyway. REQUIRES: the table is empty.
  void Reserve(std::size_t lines, std::size_t line_size);
  // Counts one more occurrence; false, counting nothing, when the line is new and would not fit.
  bool Add(std::string_view line) { return indexed() ? Add(line, KeyOf(line.data(), line.size())) : Hold(line); }
  // The same, with the line's KeyOf already made. A line met before is counted here, inline
  // in the loop that reads the lines: most lines of a file are repeats, and a call for each
  // would cost about as much as the lookup itself.
  bool Add(std::string_view line, const LineKey& key) {
    if (!indexed()) return Hold(line);
    for (std::size_t slot = HomeSlot(key.hash);; slot = NextSlot(slot)) {
      Slot& entry = index_[slot];
      if (entry.position == 0) return AddNew(line, key, slot);
      if (!Holds(entry, line, key)) continue;
      if (++entry.count == 0) CarrySlotCount(entry);
      return true;
    }
  }
  // Adds `line` to a table without an index, keeping the place of its bytes at `place`, where
  // the same bytes stay until Clear, rather than a copy; the bytes count against the budget as
  // if copied. REQUIRES: the table keeps no index; !StoresLength(line.size()); `place` fits a
  // held line's address.
  bool HoldInPlace(std::string_view line, const char* place);
  // Starts fetching the memory that adding a line with this hash will look at first, so that
  // a batch of lines can wait for memory together rather than one after another.
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&index_[HomeSlot(hash)]); }
  // The distinct lines in byte order, valid until Clear. The sort reorders the table and
  // overwrites its hashes, so only Clear may follow. A large table is sorted on several of
  // `threads`. REQUIRES: the table keeps an index.
  std::span<const CountedLine> SortedLines(ThreadCount threads);
  // The distinct lines in the order they were first met, valid until Clear, for the caller to
  // reorder and to use their `scratch`. Gives up the index, so that whoever gathers the lines
  // of several tables has its memory for that; only Clear may follow. REQUIRES: the table
  // keeps an index.
  std::span<CountedLine> TakeLines();
  // The same for a table without an index: every line it was given, equal ones next to each
  // other in byte order, or in the order they came, their keys as held_line.h says.
  std::span<const HeldLine> SortedHeldLines(ThreadCount threads);
  std::span<HeldLine> TakeHeldLines() { return {held_.get(), size_}; }
  // The array of held lines itself, its first size() values the lines as TakeHeldLines gives
  // them, for whoever gathers the lines of several tables to have its pages. The table is left
  // empty, but its lines' bytes stay where they are until Clear.
  PageArray<HeldLine> GiveUpHeldArray() {
    size_ = 0;
    lines_capacity_ = 0;
    return std::move(held_);
  }
  void Clear();
  bool empty() const { return size_ == 0; }
  // Distinct lines held, and the memory they take, index and arena included.
  std::size_t size() const { return size_; }
  std::size_t used_bytes() const { return UsedBytes(); }
  // Whether the table holds this line. REQUIRES: the table keeps an index, still there (no
  // TakeLines).
  bool Contains(std::string_view line, const LineKey& key) const;
  // Whether the index is small enough to stay in the processor's caches.
  bool fits_in_cache() const { return index_slots_ * sizeof(Slot) <= kCachedIndexBytes; }
  bool indexed() const { return repeats_ == Repeats::kOften; }

 private:
  // A slot of the index: position 0 is empty, else the line's place in `lines_` plus one.
  // The slot holds the line's key words, which settle most matches without a look at the
  // line elsewhere in memory, and, so that counting a repeat touches nothing else, the low
  // 32 bits of its count; the line keeps the carries past them. Two slots fill a cache line.
  struct alignas(32) Slot {
    std::uint64_t words[kKeyWords];
    std::uint32_t position;
    std::uint32_t count;
  };

  // Where a line with this hash is looked for first: the high half of hash times slot count,
  // so that the index may have any number of slots, and not only a power of two.
  std::size_t HomeSlot(std::uint64_t hash) const {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * index_slots_) >> 64);
  }
  std::size_t NextSlot(std::size_t slot) const { return slot + 1 == index_slots_ ? 0 : slot + 1; }
  void FoldSlotCounts();
  // An index of no lines again: the one given up by TakeLines made anew, else emptied.
  void EmptyIndex();
  bool AddNew(std::string_view line, const LineKey& key, std::size_t slot);
  // Adds the line, however often it came before, to a table without an index.
  bool Hold(std::string_view line);
  bool Holds(const Slot& slot, std::string_view line, const LineKey& key) const {
    if (((slot.words[0] ^ key.words[0]) | (slot.words[1] ^ key.words[1]) | (slot.words[2] ^ key.words[2])) != 0) {
      return false;
    }
    // Key words whose last byte is 0 hold the whole line.
    return (key.words[kKeyWords - 1] >> kLastKeyByteShift) == 0 || HoldsTail(slot, line);
  }
  // Whether the line in the slot, whose key words match, also has the line's bytes past them.
  bool HoldsTail(const Slot& slot, std::string_view line) const;
  // The slot's count wrapped past 32 bits: the line keeps the carry.
  void CarrySlotCount(const Slot& slot);
  // `byte_growth`: the bytes the new line's bytes add to the memory the table takes.
  bool MakeRoomForNew(std::size_t byte_growth);
  // The size an array of `count` values of `value_size` bytes grows to.
  std::size_t Grown(std::size_t count, std::size_t value_size) const;
  // The bytes of one line's place in the array of lines.
  std::size_t LineBytes() const { return indexed() ? sizeof(CountedLine) : sizeof(HeldLine); }
  template <typename Line>
  void GrowArray(PageArray<Line>& lines, std::size_t capacity) const;
  void GrowLines();
  void GrowIndex();
  [[noreturn]] static void ThrowAddressTooHigh();
  std::size_t UsedBytes() const;

  std::size_t budget_;
  Repeats repeats_;
  ByteArena arena_;
  std::size_t bytes_in_place_ = 0;  // of the lines held in place, counted as if copied
  PageArray<Slot> index_;
  std::size_t index_slots_ = 0;
  // The array of lines: counted lines with an index, held lines without.
  PageArray<CountedLine> lines_;
  PageArray<HeldLine> held_;
  std::size_t lines_capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace morvak
