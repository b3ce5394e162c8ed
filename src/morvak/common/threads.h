// How many threads the stages of a sort keep busy, and the tasks that run on them. A sort's
// ThreadCount is the processors the process may run on, or fewer when the sort was given a
// limit; it is part of the sort's settings and handed to each stage, so one setting holds for
// the whole sort. The processors are asked only when a stage first needs to know. A stage
// that splits its work among threads (counting pieces, sorting, joining, making the output's
// bytes) takes ForStage, which is never more than eight: past that many the work is bound by
// memory, not cores.
// Every thread of a sort is started by StartOrRunHere: a task that finds no thread (a process
// short of address space or over its limit of processes) runs at once on the calling thread,
// so such a process sorts on fewer threads and never fails for it.
#pragma once

#include <system_error>
#include <thread>
#include <vector>

namespace morvak {

// The processors the process may run on, at least one; asked once, as they do not change
// during a sort.
unsigned ProcessorsAllowed();
inline constexpr unsigned kMostStageThreads = 8;

class ThreadCount {
 public:
  // At most `limit` threads at once; 0: as many as the process has processors.
  explicit ThreadCount(unsigned limit = 0) : limit_(limit) {}

  // The threads a sort runs at once: the processors, or the limit when it is lower.
  unsigned AtOnce() const;
  // The threads a stage splits its work among: AtOnce, at most kMostStageThreads.
  unsigned ForStage() const;
  // Holds the count to at most `limit` (at least one) from now on.
  void Lower(unsigned limit);

 private:
  unsigned limit_;
};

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
