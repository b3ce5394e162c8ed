// The working memory the sort command may use for its table of lines and its merge buffers.
// By default a quarter of the memory the process may have (the smallest of physical memory,
// its address-space and data limits and its control group's limit), kept between a floor and
// a ceiling so that small machines still sort in one pass and large ones leave room for
// everything else; but never more than half of a limit, which must also hold the program.
// Under a limit on address space or data (whose stacks count whole) the sort's threads are
// first held to as many as have their stacks fit a quarter of it, and the memory counted for
// the budget is the limit less those stacks and room for the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "morvak/common/threads.h"

namespace morvak {

inline constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// The budget for a sort command: the requested size (raised to the minimum), or the default, for
// which `threads` may be lowered first.
std::size_t MemoryBudget(std::optional<std::size_t> requested, ThreadCount& threads);
// The default budget for an input of `input_size` bytes (not known: nullopt). An input of at
// most 64 KiB, whatever its lines, takes less than 4 MiB to sort, which any process that runs
// at all may have: it is given twice that, and the limits are not looked up.
std::size_t DefaultMemoryBudgetFor(std::optional<std::uint64_t> input_size, ThreadCount& threads);
// The size of each of the sort's large buffers (the input block, the write buffer of a spill or
// of the output): 1 MiB, or a share of a smaller budget, so that a small budget holds too.
std::size_t BufferSizeFor(std::size_t memory_budget);
// The block a sort reads its input and writes its output in: BufferSizeFor the budget, but
// 64 KiB for an input known to hold at most 16 MiB. Such a block stays in the processor's
// caches, and a larger one costs a small input more in the first touches of its pages than it
// saves in calls.
std::size_t BlockSizeFor(std::size_t memory_budget, std::optional<std::uint64_t> input_size);

// The default budget when the process may have `available` bytes (0: not known).
std::size_t DefaultMemoryBudget(std::size_t available);

}  // namespace morvak
