#include "morvak/common/threads.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/platform/allowed_processors.h"

namespace morvak {
namespace {

// Set before a sort starts its threads, read by them.
std::atomic<unsigned> limit_set{0};

}  // namespace

unsigned ThreadsAtOnce() {
  // Asked once: the processors do not change during a sort. A process held to fewer
  // processors than the machine has (taskset, a container's limit) runs that many threads at
  // once; more would only take turns on them, each with a smaller share of the budget.
  static const unsigned cores = [] {
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    const unsigned allowed = platform::AllowedProcessors();
    return allowed == 0 ? machine : std::min(machine, allowed);
  }();
  const unsigned limit = limit_set.load(std::memory_order_relaxed);
  return limit == 0 ? cores : std::min(cores, limit);
}

void LimitThreadsAtOnce(unsigned limit) { limit_set.store(limit, std::memory_order_relaxed); }

unsigned StageThreads() { return std::min(ThreadsAtOnce(), kMostStageThreads); }

}  // namespace morvak
