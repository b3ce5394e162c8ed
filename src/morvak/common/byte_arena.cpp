#include "morvak/common/byte_arena.h"

#include <algorithm>
#include <cstring>

namespace morvak {
namespace {

constexpr std::size_t kSmallestChunk = 4096;
constexpr std::size_t kLargestChunk = std::size_t{2} << 20;
constexpr std::size_t kChunksPerBudget = 16;
// Where chunks start: as small as a chunk gets its pages from the system (page_array.h).
constexpr std::size_t kFirstChunk = 64 * 1024;

}  // namespace

ByteArena::ByteArena(std::size_t chunk_size)
    : chunk_size_(chunk_size), next_chunk_size_(std::min(chunk_size, kFirstChunk)) {}

std::size_t ByteArena::ChunkSizeWithin(std::size_t memory_budget) {
  return std::clamp(memory_budget / kChunksPerBudget, kSmallestChunk, kLargestChunk);
}

std::size_t ByteArena::GrowthFor(std::size_t size) const {
  if (FitsCurrent(size) || FitsNext(size)) return 0;
  return std::max(next_chunk_size_, size);
}

const char* ByteArena::Store(std::string_view bytes) {
  if (!FitsCurrent(bytes.size())) {
    if (FitsNext(bytes.size())) {
      ++current_;
    } else {
      // A new chunk goes right after the current one, so chunks kept from before stay in line.
      const std::size_t size = std::max(next_chunk_size_, bytes.size());
      next_chunk_size_ = std::min(2 * next_chunk_size_, chunk_size_);
      const std::size_t at = chunks_.empty() ? 0 : current_ + 1;
      chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at), Chunk(size, PageUse::kWrittenFirst));
      allocated_bytes_ += size;
      current_ = at;
    }
    used_ = 0;
  }
  char* place = chunks_[current_].get() + used_;
  if (!bytes.empty()) std::memcpy(place, bytes.data(), bytes.size());
  used_ += bytes.size();
  return place;
}

void ByteArena::Reset() {
  // A chunk made for one text longer than a chunk goes back: kept, it would count against
  // every table after, and a table over its budget takes one line at a time.
  std::erase_if(chunks_, [this](const Chunk& chunk) {
    if (chunk.size() <= chunk_size_) return false;
    allocated_bytes_ -= chunk.size();
    return true;
  });
  current_ = 0;
  used_ = 0;
}

}  // namespace morvak
