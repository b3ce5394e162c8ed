// How many threads the stages of a sort keep busy, decided in this one place, and the tasks
// that run on them. ThreadsAtOnce is the processors the process may run on, or fewer when the
// sort job was given a limit, so one setting holds for the whole sort. A stage that splits its
// work among threads (counting pieces, sorting, joining, making the output's bytes) takes
// StageThreads, which is never more than eight: past that many the work is bound by memory,
// not cores.
// Every thread of a sort is started by StartOrRunHere: a task that finds no thread (a process
// short of address space or over its limit of processes) runs at once on the calling thread,
// so such a process sorts on fewer threads and never fails for it.
#pragma once

#include <system_error>
#include <thread>
#include <vector>

namespace morvak {

// The processors the process may run on (at least one), or the limit, when one is set and lower.
unsigned ThreadsAtOnce();
// 0 lifts the limit.
void LimitThreadsAtOnce(unsigned limit);
inline constexpr unsigned kMostStageThreads = 8;

// The threads a stage splits its work among: ThreadsAtOnce, at most kMostStageThreads.
unsigned StageThreads();

// Runs `task` on a thread of its own, joined when the returned thread ends; or, when the
// system has no thread to give, here and now, returning a thread that is not joinable.
template <class Task>
std::jthread StartOrRunHere(const Task& task) {
  try {
    return std::jthread(task);
  } catch (const std::system_error&) {
    task();
    return std::jthread();
  }
}

// Every thread is joined when the TaskThreads ends.
class TaskThreads {
 public:
  template <class Task>
  void Run(const Task& task) {
    std::jthread thread = StartOrRunHere(task);
    if (thread.joinable()) threads_.push_back(std::move(thread));
  }

 private:
  std::vector<std::jthread> threads_;
};

}  // namespace morvak
