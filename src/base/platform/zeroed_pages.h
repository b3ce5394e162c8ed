// Large blocks of zeroed memory mapped straight from the system, for arrays of many
// megabytes that are filled at random: they go back to the system as soon as they are
// freed, whichever thread made them. Blocks of 128 MiB and more are advised for transparent
// huge pages, which cut the page faults of filling them and the misses of reaching them;
// smaller ones are not, as a fresh huge page can cost more than the faults it saves (the
// figures are in zeroed_pages.cpp). Blocks filled one by one may be joined into one without a
// copy, by moving their pages.
#pragma once

#include <cstddef>
#include <span>

namespace platform {

// At least `bytes` zeroed bytes, page-aligned; throws std::bad_alloc when the system has no
// room. `bytes` must not be 0. With `populate` the pages are made at once: for a block that
// is read at random before it is written, where a page first read and then written would
// fault twice, the second time making every processor running the program drop it from its
// address cache.
void* MapZeroedPages(std::size_t bytes, bool populate);
// Gives back a block from MapZeroedPages, with the size it was asked for.
void UnmapPages(void* block, std::size_t bytes);

// The size of a page, which the bytes kept of a block to be joined are a multiple of.
std::size_t PageBytes();

// A block from MapZeroedPages, of `bytes` as asked for, whose first `kept` bytes (a multiple of
// the page size, at most `bytes` rounded up to it) are to be kept.
struct KeptPages {
  void* block;
  std::size_t bytes;
  std::size_t kept;
};
// One block of `bytes` as MapZeroedPages would give (UnmapPages takes it back) that holds the
// kept bytes of `blocks` one after another from its start, zeroed past them; the blocks are
// gone. Their pages are moved, not copied: no fresh page is made for them, and a block kept
// whole costs a few system calls whatever its size. REQUIRES: `bytes` is at least the kept
// bytes together, and not 0. Throws std::bad_alloc when the system has no room; every block is
// then given back.
void* JoinPages(std::span<const KeptPages> blocks, std::size_t bytes);

}  // namespace platform
