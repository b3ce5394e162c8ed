#include "morvak/runs/run_merge.h"

#include <algorithm>
#include <vector>

namespace morvak {
namespace {

// The heap keeps the run with the least current line on top.
bool Later(const RunReader* a, const RunReader* b) { return b->line() < a->line(); }
// Or the run whose current line has the largest count, of equal counts the least line.
bool LaterByCount(const RunReader* a, const RunReader* b) {
  return a->count() != b->count() ? a->count() < b->count() : b->line() < a->line();
}

template <bool (*Later)(const RunReader*, const RunReader*)>
class RunHeap {
 public:
  bool empty() const { return runs_.empty(); }
  RunReader* top() const { return runs_.front(); }
  void Push(RunReader* run) {
    runs_.push_back(run);
    std::push_heap(runs_.begin(), runs_.end(), Later);
  }
  RunReader* Pop() {
    std::pop_heap(runs_.begin(), runs_.end(), Later);
    RunReader* run = runs_.back();
    runs_.pop_back();
    return run;
  }
  // Steps the run on and puts it back, unless it has ended.
  void Advance(RunReader* run) {
    if (run->Next()) Push(run);
  }

 private:
  std::vector<RunReader*> runs_;
};

}  // namespace

void MergeRuns(std::span<RunReader* const> runs, LineSink& sink) {
  RunHeap<Later> heap;
  for (RunReader* run : runs) heap.Advance(run);
  while (!heap.empty()) {
    // The least line stays in its run's buffer until it has been handed on, so that run is
    // stepped on last.
    RunReader* least = heap.Pop();
    std::uint64_t count = least->count();
    while (!heap.empty() && heap.top()->line() == least->line()) {
      RunReader* same = heap.Pop();
      count += same->count();
      heap.Advance(same);
    }
    sink.Take(least->line(), count);
    heap.Advance(least);
  }
}

void MergeRunsByCount(std::span<RunReader* const> runs, LineSink& sink) {
  RunHeap<LaterByCount> heap;
  for (RunReader* run : runs) heap.Advance(run);
  while (!heap.empty()) {
    RunReader* first = heap.Pop();
    sink.Take(first->line(), first->count());
    heap.Advance(first);
  }
}

}  // namespace morvak
