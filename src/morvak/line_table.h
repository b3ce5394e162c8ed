// Counts equal lines: a hash table of distinct lines with their counts, its bytes held in an
// arena, everything inside a memory budget. When a new line would take the table past the
// budget, Add refuses it, so the caller can write the table out as a run, Clear it and add the
// line again. An empty table takes any line, however long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "morvak/byte_arena.h"
#include "morvak/counted_line.h"

namespace talverin::morvak {

class LineTable {
 public:
  explicit LineTable(std::size_t memory_budget);

  // Counts one more occurrence; false, counting nothing, when the line is new and would not fit.
  bool Add(std::string_view line);
  // The distinct lines in byte order, valid until Clear. The sort reorders the table and
  // overwrites its hashes, so only Clear may follow.
  std::span<const CountedLine> SortedLines();
  void Clear();
  bool empty() const { return size_ == 0; }

 private:
  std::size_t FindSlot(std::string_view line, std::uint64_t hash) const;
  bool MakeRoomForNew(std::size_t line_size);
  void GrowLines();
  void GrowIndex();
  std::size_t UsedBytes() const;

  std::size_t budget_;
  ByteArena arena_;
  // Slots of the index: 0 is empty, else the upper half holds the top bits of the line's hash
  // and the lower half the position of the line in `lines_`, plus one.
  std::unique_ptr<std::uint64_t[]> index_;
  std::size_t index_mask_ = 0;
  std::unique_ptr<CountedLine[]> lines_;
  std::size_t lines_capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace talverin::morvak
