// Large blocks of zeroed memory mapped straight from the system, for arrays of many
// megabytes that are filled at random: they go back to the system as soon as they are
// freed, whichever thread made them, and blocks of 2 MB and more are advised for transparent
// huge pages, which cut the page faults of filling them and the misses of reaching them.
#pragma once

#include <cstddef>

namespace platform {

// At least `bytes` zeroed bytes, page-aligned; throws std::bad_alloc when the system has no
// room. `bytes` must not be 0. With `populate` the pages are made at once: for a block that
// is read at random before it is written, where a page first read and then written would
// fault twice, the second time making every processor running the program drop it from its
// address cache.
void* MapZeroedPages(std::size_t bytes, bool populate);
// Gives back a block from MapZeroedPages, with the size it was asked for.
void UnmapPages(void* block, std::size_t bytes);

}  // namespace platform
