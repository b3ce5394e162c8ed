#include "base/platform/zeroed_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace platform {
namespace {

// A length in whole pages.
std::size_t MappedLength(std::size_t bytes) {
  const std::size_t page = PageBytes();
  return (bytes + page - 1) / page * page;
}

// A system that cannot populate on advice gets each page written once instead.
void Populate(void* block, std::size_t length) {
  if (::madvise(block, length, MADV_POPULATE_WRITE) == 0) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  volatile char* const bytes = static_cast<char*>(block);
  for (std::size_t at = 0; at < length; at += page) bytes[at] = 0;
}

}  // namespace

void* MapZeroedPages(std::size_t bytes, bool populate) {
  const std::size_t length = MappedLength(bytes);
  void* const block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  if (populate) Populate(block, length);
  return block;
}

void UnmapPages(void* block, std::size_t bytes) { ::munmap(block, MappedLength(bytes)); }

std::size_t PageBytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

void* JoinPages(std::span<const KeptPages> blocks, std::size_t bytes) {
  // Only what is still mapped of each block is unmapped: a range a page was moved out of may
  // by now be another thread's.
  const auto unmap_rest = [](const KeptPages& from) {
    const std::size_t length = MappedLength(from.bytes);
    if (from.kept < length) ::munmap(static_cast<char*>(from.block) + from.kept, length - from.kept);
  };
  const auto give_back_from = [blocks](std::size_t first) {
    for (std::size_t i = first; i < blocks.size(); ++i) UnmapPages(blocks[i].block, blocks[i].bytes);
  };
  void* joined = nullptr;
  try {
    joined = MapZeroedPages(bytes, false);
  } catch (const std::bad_alloc&) {
    give_back_from(0);
    throw;
  }
  char* at = static_cast<char*>(joined);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const KeptPages& from = blocks[i];
    // A page moved onto the joined block takes the place of the zeroed one there.
    if (from.kept != 0 && ::mremap(from.block, from.kept, from.kept, MREMAP_MAYMOVE | MREMAP_FIXED, at) == MAP_FAILED) {
      give_back_from(i);
      UnmapPages(joined, bytes);
      throw std::bad_alloc();
    }
    unmap_rest(from);
    at += from.kept;
  }
  return joined;
}

}  // namespace platform
