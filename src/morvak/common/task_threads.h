// Tasks run side by side on threads of their own where the system lets threads start. A task
// that finds no thread (a process short of address space or over its limit of processes) runs
// at once on the calling thread, so such a process sorts on fewer threads and never fails for
// it. Every thread is joined when the TaskThreads ends.
#pragma once

#include <system_error>
#include <thread>
#include <vector>

namespace morvak {

class TaskThreads {
 public:
  template <class Task>
  void Run(const Task& task) {
    try {
      threads_.emplace_back(task);
    } catch (const std::system_error&) {
      task();
    }
  }

 private:
  std::vector<std::jthread> threads_;
};

}  // namespace morvak
