#include "morvak/common/memory_budget.h"

#include <algorithm>

#include "base/platform/physical_memory.h"
#include "base/platform/resource_limits.h"
#include "base/platform/thread_stack.h"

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
constexpr std::uint64_t kLargestSmallBlockInput = 16 * kMebibyte;
constexpr std::size_t kSmallBlock = 64 * 1024;
constexpr std::size_t kSmallInputBudget = 8 * kMebibyte;
// What a limit on address space or data holds beside the budget and the threads' stacks: the
// program, its libraries, the main thread's stack and the C library's own.
constexpr std::size_t kProgramRoom = 8 * kMebibyte;
// The threads' stacks take at most this share of such a limit.
constexpr std::size_t kStackShareDivisor = 4;

// The stacks of the threads a sort may run at once beside the calling thread: at each stage
// as many as the stage splits its work among, and a writer of each beside them.
std::size_t StackBytesFor(unsigned threads) {
  return threads <= 1 ? 0 : 2 * std::size_t{std::min(threads, kMostStageThreads)} * platform::ThreadStackBytes();
}

// Holds the threads a sort runs at once to as many as have their stacks fit a share of
// `limit`: one, with no stack beside the caller's, when not even two do.
void FitThreadsTo(std::size_t limit, ThreadCount& threads) {
  unsigned fitting = threads.AtOnce();
  while (fitting > 1 && StackBytesFor(fitting) > limit / kStackShareDivisor) --fitting;
  threads.Lower(fitting);
}

// A limit on address space or data also holds the program and the threads' stacks, which
// are fitted to it first.
std::size_t AvailableMemory(ThreadCount& threads) {
  std::size_t available = platform::PhysicalMemoryBytes();
  if (const std::optional<std::size_t> limit = platform::AddressSpaceLimit()) {
    FitThreadsTo(*limit, threads);
    const std::size_t beside = kProgramRoom + StackBytesFor(threads.AtOnce());
    const std::size_t left = *limit > beside ? *limit - beside : 0;
    if (available == 0 || left < available) available = std::max<std::size_t>(left, 1);
  }
  if (const std::optional<std::size_t> limit = platform::ControlGroupMemoryLimit()) {
    if (available == 0 || *limit < available) available = *limit;
  }
  return available;
}

}  // namespace

std::size_t DefaultMemoryBudget(std::size_t available) {
  if (available == 0) return kDefaultFloor;
  const std::size_t share = std::clamp(available / kDefaultShareDivisor, kDefaultFloor, kDefaultCeiling);
  return std::max(std::min(share, available / kLargestShareDivisor), kMinimumMemoryBudget);
}

std::size_t MemoryBudget(std::optional<std::size_t> requested, ThreadCount& threads) {
  if (requested) return std::max(*requested, kMinimumMemoryBudget);
  return DefaultMemoryBudget(AvailableMemory(threads));
}

std::size_t DefaultMemoryBudgetFor(std::optional<std::uint64_t> input_size, ThreadCount& threads) {
  if (input_size && *input_size <= kLargestSmallInput) return kSmallInputBudget;
  return MemoryBudget(std::nullopt, threads);
}

std::size_t BlockSizeFor(std::size_t memory_budget, std::optional<std::uint64_t> input_size) {
  const std::size_t buffer = BufferSizeFor(memory_budget);
  return input_size && *input_size <= kLargestSmallBlockInput ? std::min(buffer, kSmallBlock) : buffer;
}

std::size_t BufferSizeFor(std::size_t memory_budget) {
  return std::clamp(memory_budget / kBuffersPerBudget, kSmallestBuffer, kLargestBuffer);
}

}  // namespace morvak
