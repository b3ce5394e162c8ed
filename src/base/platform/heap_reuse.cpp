#include "base/platform/heap_reuse.h"

#include <malloc.h>

namespace platform {

// A setting the C library refuses leaves its default, which is only slower.
void KeepFreedHeapMemory(std::size_t most_reused, std::size_t kept) {
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(most_reused));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept));
}

}  // namespace platform
