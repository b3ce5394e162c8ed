// Keeping freed heap memory for reuse: a process that frees buffers of a few hundred
// kilobytes and soon asks for as many again gets the same pages back, rather than fresh pages
// from the system that must be cleared and faulted in again. Blocks under `most_reused` come
// from the heap, and up to `kept` freed bytes at its top stay with the process.
#pragma once

#include <cstddef>

namespace platform {

void KeepFreedHeapMemory(std::size_t most_reused, std::size_t kept);

}  // namespace platform
