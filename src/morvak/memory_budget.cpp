/*
 * Settles the memory a run may use: a requested size is only raised to the minimum, while the
 * default is a quarter of physical memory, so 16 GiB gives 4 GiB.
 */
#include "morvak/memory_budget.h"

#include <algorithm>

#include "platform/physical_memory.h"

namespace talverin::morvak {
namespace {

constexpr std::size_t kDefaultShareDivisor = 4;
constexpr std::size_t kDefaultFloor = 64 * kMebibyte;
constexpr std::size_t kDefaultCeiling = 8192 * kMebibyte;

}  // namespace

std::size_t MemoryBudget(std::optional<std::size_t> requested) {
  if (requested) return std::max(*requested, kMinimumMemoryBudget);
  const std::size_t physical = platform::PhysicalMemoryBytes();
  return std::clamp(physical / kDefaultShareDivisor, kDefaultFloor, kDefaultCeiling);
}

}  // namespace talverin::morvak
