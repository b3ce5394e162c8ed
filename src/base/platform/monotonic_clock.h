// A clock that only ever runs forward, for measuring how long work has taken: unlike the time
// of day it does not jump when the system's time is set.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since some fixed point in the past; cheap enough to read once per block.
std::uint64_t MonotonicMilliseconds();

}  // namespace platform
