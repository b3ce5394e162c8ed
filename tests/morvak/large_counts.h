// Counts at the edges that the count field and the sums of counts must hold: one past what
// 32 bits hold, and the largest count there is.
#pragma once

#include <cstdint>
#include <limits>

namespace morvak::tests {

inline constexpr std::uint64_t k32Bits = std::uint64_t{1} << 32;
inline constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

}  // namespace morvak::tests
