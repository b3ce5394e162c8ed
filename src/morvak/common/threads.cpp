#include "morvak/common/threads.h"

#include <algorithm>
#include <thread>

#include "base/platform/allowed_processors.h"

namespace morvak {

unsigned ProcessorsAllowed() {
  // A process held to fewer processors than the machine has (taskset, a container's limit)
  // runs that many threads at once; more would only take turns on them, each with a smaller
  // share of the budget.
  static const unsigned cores = [] {
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    const unsigned allowed = platform::AllowedProcessors();
    return allowed == 0 ? machine : std::min(machine, allowed);
  }();
  return cores;
}

unsigned ThreadCount::AtOnce() const {
  if (limit_ == 1) return 1;
  const unsigned cores = ProcessorsAllowed();
  return limit_ == 0 ? cores : std::min(cores, limit_);
}

unsigned ThreadCount::ForStage() const { return std::min(AtOnce(), kMostStageThreads); }

void ThreadCount::Lower(unsigned limit) { limit_ = std::max(1u, limit_ == 0 ? limit : std::min(limit_, limit)); }

}  // namespace morvak
