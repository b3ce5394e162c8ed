// How much physical memory the machine has, for programs that size their working memory
// from it. Returns 0 when the system cannot tell.
#pragma once

#include <cstddef>

namespace platform {

std::size_t PhysicalMemoryBytes();

}  // namespace platform
