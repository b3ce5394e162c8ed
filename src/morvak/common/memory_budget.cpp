#include "morvak/common/memory_budget.h"

#include <algorithm>

#include "base/platform/physical_memory.h"
#include "base/platform/resource_limits.h"

namespace morvak {
namespace {

constexpr std::size_t kMinimumMemoryBudget = 64 * 1024;

constexpr std::size_t kDefaultShareDivisor = 4;
constexpr std::size_t kLargestShareDivisor = 2;
constexpr std::size_t kDefaultFloor = 64 * kMebibyte;
constexpr std::size_t kDefaultCeiling = 8192 * kMebibyte;
constexpr std::size_t kBuffersPerBudget = 64;
constexpr std::size_t kSmallestBuffer = 4 * 1024;
constexpr std::size_t kLargestBuffer = kMebibyte;
constexpr std::uint64_t kLargestSmallInput = 64 * 1024;
constexpr std::size_t kSmallInputBudget = 8 * kMebibyte;

std::size_t AvailableMemory() {
  std::size_t available = platform::PhysicalMemoryBytes();
  for (const std::optional<std::size_t> limit : {platform::AddressSpaceLimit(), platform::ControlGroupMemoryLimit()}) {
    if (limit && (available == 0 || *limit < available)) available = *limit;
  }
  return available;
}

}  // namespace

std::size_t DefaultMemoryBudget(std::size_t available) {
  if (available == 0) return kDefaultFloor;
  const std::size_t share = std::clamp(available / kDefaultShareDivisor, kDefaultFloor, kDefaultCeiling);
  return std::max(std::min(share, available / kLargestShareDivisor), kMinimumMemoryBudget);
}

std::size_t MemoryBudget(std::optional<std::size_t> requested) {
  if (requested) return std::max(*requested, kMinimumMemoryBudget);
  return DefaultMemoryBudget(AvailableMemory());
}

std::size_t DefaultMemoryBudgetFor(std::optional<std::uint64_t> input_size) {
  if (input_size && *input_size <= kLargestSmallInput) return kSmallInputBudget;
  return MemoryBudget(std::nullopt);
}

std::size_t BufferSizeFor(std::size_t memory_budget) {
  return std::clamp(memory_budget / kBuffersPerBudget, kSmallestBuffer, kLargestBuffer);
}

}  // namespace morvak
