#include "morvak/common/threads.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace morvak {
namespace {

constexpr unsigned kMostStageThreads = 8;

// Set before a sort starts its threads, read by them.
std::atomic<unsigned> limit_set{0};

}  // namespace

unsigned ThreadsAtOnce() {
  // The library asks the system each time; the cores do not change during a sort.
  static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned limit = limit_set.load(std::memory_order_relaxed);
  return limit == 0 ? cores : std::min(cores, limit);
}

void LimitThreadsAtOnce(unsigned limit) { limit_set.store(limit, std::memory_order_relaxed); }

unsigned StageThreads() { return std::min(ThreadsAtOnce(), kMostStageThreads); }

}  // namespace morvak
