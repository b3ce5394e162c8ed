#include "morvak/spills/spill_merge.h"

#include <algorithm>
#include <vector>

namespace morvak {
namespace {

// The heap keeps the spill with the least current line on top.
bool Later(const SpillReader* a, const SpillReader* b) { return b->line() < a->line(); }
// Or the spill whose current line has the largest count, of equal counts the least line.
bool LaterByCount(const SpillReader* a, const SpillReader* b) {
  return a->count() != b->count() ? a->count() < b->count() : b->line() < a->line();
}

template <bool (*Later)(const SpillReader*, const SpillReader*)>
class SpillHeap {
 public:
  bool empty() const { return spills_.empty(); }
  SpillReader* top() const { return spills_.front(); }
  void Push(SpillReader* spill) {
    spills_.push_back(spill);
    std::push_heap(spills_.begin(), spills_.end(), Later);
  }
  SpillReader* Pop() {
    std::pop_heap(spills_.begin(), spills_.end(), Later);
    SpillReader* spill = spills_.back();
    spills_.pop_back();
    return spill;
  }
  // Steps the spill on and puts it back, unless it has ended.
  void Advance(SpillReader* spill) {
    if (spill->Next()) Push(spill);
  }

 private:
  std::vector<SpillReader*> spills_;
};

}  // namespace

void MergeSpills(std::span<SpillReader* const> spills, LineSink& sink) {
  SpillHeap<Later> heap;
  for (SpillReader* spill : spills) heap.Advance(spill);
  while (!heap.empty()) {
    // The least line stays in its spill's buffer until it has been handed on, so that spill is
    // stepped on last.
    SpillReader* least = heap.Pop();
    std::uint64_t count = least->count();
    while (!heap.empty() && heap.top()->line() == least->line()) {
      SpillReader* same = heap.Pop();
      count += same->count();
      heap.Advance(same);
    }
    sink.AppendLine(least->line(), count);
    heap.Advance(least);
  }
}

void MergeSpillsByCount(std::span<SpillReader* const> spills, LineSink& sink) {
  SpillHeap<LaterByCount> heap;
  for (SpillReader* spill : spills) heap.Advance(spill);
  while (!heap.empty()) {
    SpillReader* first = heap.Pop();
    sink.AppendLine(first->line(), first->count());
    heap.Advance(first);
  }
}

}  // namespace morvak
