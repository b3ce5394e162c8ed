#include "base/platform/zeroed_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks of at least this many bytes are advised for transparent huge pages. A fresh huge page
// is 2 MB cleared at once, and on a virtual machine that hands freed memory back to its host
// the host must first back all of it again: for the arrays of a sort of 100 MB (16-73 MB each)
// small pages measured faster (many-distinct 100 MB end to end, held to two processors, 0.37
// s against 0.48 s with huge pages). An array of hundreds of megabytes faulted 4 KiB at a
// time costs more in faults and address-cache misses than that saves (many-distinct 1 GB,
// after the pipeline ran: 2.20 s against 3.93 s without).
constexpr std::size_t kHugePagesFrom = std::size_t{128} << 20;

bool InHugePages(std::size_t bytes) { return bytes >= kHugePagesFrom; }

// A length in whole pages; a block in huge pages in whole huge pages, which the system then
// places on a huge-page boundary.
std::size_t MappedLength(std::size_t bytes) {
  const std::size_t page = InHugePages(bytes) ? kHugePage : PageBytes();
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
  // Only advice: without huge pages the block works the same.
  if (InHugePages(bytes)) ::madvise(block, length, MADV_HUGEPAGE);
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
