// The address space a new thread's stack takes: the C library's default for threads started
// without attributes of their own, its guard page included. A limit on address space or on
// data (RLIMIT_AS, RLIMIT_DATA) counts every such stack whole, touched or not.
#pragma once

#include <cstddef>

namespace platform {

std::size_t ThreadStackBytes();

}  // namespace platform
