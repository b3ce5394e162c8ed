// Storage for the bytes of many short texts in a few large chunks, so that keeping a line
// costs no allocation of its own. Reset forgets every text and keeps the chunks for reuse, but
// gives back a chunk made for a text longer than a chunk; a text stays where it was stored
// until then. Chunks are page arrays (page_array.h), of at most 2 MiB. The first chunks are
// smaller, each twice the one before, so that a table of few distinct lines (the words of a
// text) does not have a whole large chunk made for the few kilobytes it keeps.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "morvak/common/page_array.h"

namespace morvak {

class ByteArena {
 public:
  // Chunks grow from a small first one up to `chunk_size`.
  explicit ByteArena(std::size_t chunk_size);

  // The chunk size for an arena that must stay inside `memory_budget`: a small share of it,
  // so that a chunk's unused end stays small beside the budget, within fixed bounds.
  static std::size_t ChunkSizeWithin(std::size_t memory_budget);

  // Bytes that storing `size` more would allocate: 0 when it fits the chunks already held.
  std::size_t GrowthFor(std::size_t size) const;
  // Copies the bytes in and returns where they now are.
  const char* Store(std::string_view bytes);
  void Reset();
  std::size_t allocated_bytes() const { return allocated_bytes_; }

 private:
  using Chunk = PageArray<char>;

  bool FitsCurrent(std::size_t size) const { return !chunks_.empty() && chunks_[current_].size() - used_ >= size; }
  bool FitsNext(std::size_t size) const { return current_ + 1 < chunks_.size() && chunks_[current_ + 1].size() >= size; }

  std::size_t chunk_size_;
  std::size_t next_chunk_size_;  // of the next chunk made, for a text no longer
  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;
  std::size_t used_ = 0;  // in the current chunk
  std::size_t allocated_bytes_ = 0;
};

}  // namespace morvak
