// Splits an array in place into 256 groups by a byte of each value, the groups in the order of
// their byte values, on several threads at once: the first split of a large sort, which on one
// thread would leave the others waiting. No memory beside the array is needed but a few
// hundred places for each thread.
//
// Each round gives each thread a stripe of every group's places not yet filled; a thread moves
// the values of its stripes to their groups' stripes of its own, as a split on one thread
// does, until no value's group has room left in them. Each group then gathers the values
// that reached it at its front; the places behind, holding values that did not find room, are
// split in the next round. A round that fills no place, or a few places left, go on one
// thread, where every value finds its place.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "morvak/common/threads.h"

namespace morvak {

inline constexpr std::size_t kSplitValues = 256;
using GroupCounts = std::array<std::size_t, kSplitValues>;

namespace split_detail {

// Places of each group in one thread's stripes: [begin, filled) hold values of the group, and
// [filled, end) the values that found no room in their own group's stripe.
template <typename Value>
struct Stripes {
  std::array<Value*, kSplitValues> begin;
  std::array<Value*, kSplitValues> filled;
  std::array<Value*, kSplitValues> end;
};

// A round below this many places left goes on one thread.
inline constexpr std::size_t kFewLeft = std::size_t{1} << 14;

template <typename Value, typename ByteOf>
GroupCounts CountGroups(Value* first, Value* last, ByteOf byte_of, unsigned threads) {
  std::vector<GroupCounts> counts(threads, GroupCounts{});
  const std::size_t share = static_cast<std::size_t>(last - first) / threads + 1;
  {
    TaskThreads tasks;
    for (unsigned t = 0; t < threads; ++t) {
      Value* const from = first + std::min(share * t, static_cast<std::size_t>(last - first));
      Value* const to = first + std::min(share * (t + 1), static_cast<std::size_t>(last - first));
      tasks.Run([from, to, byte_of, &counts, t] {
        for (const Value* value = from; value != to; ++value) ++counts[t][byte_of(*value)];
      });
    }
  }
  GroupCounts total{};
  for (const GroupCounts& part : counts) {
    for (std::size_t v = 0; v < kSplitValues; ++v) total[v] += part[v];
  }
  return total;
}

// Moves the values of the stripes to their groups' stripes while there is room, in rounds:
// each value in a place not yet filled is swapped into the next free place of its group,
// where it stays, and the value it changes places with is looked at in the next round. Each
// swap needs nothing of the one before, so that their waits for memory overlap. A round that
// moves nothing ends it: what is left belongs to groups whose stripes are full.
template <typename Value, typename ByteOf>
void FillStripes(Stripes<Value>& stripes, ByteOf byte_of) {
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t v = 0; v < kSplitValues; ++v) {
      for (Value* at = stripes.filled[v]; at < stripes.end[v]; ++at) {
        const std::size_t to = byte_of(*at);
        if (stripes.filled[to] == stripes.end[to]) continue;
        std::swap(*at, *stripes.filled[to]++);
        moved = true;
      }
    }
  }
}

// Moves the values of group v that the stripes' filled places hold to the front of the
// group's places left, which end at `end`, swapping them with places not filled there, and
// returns where the places not filled now begin.
template <typename Value>
Value* GatherFilled(const std::vector<Stripes<Value>>& stripes, std::size_t v, Value* end) {
  std::size_t unfilled = 0;
  for (const Stripes<Value>& stripe : stripes) unfilled += static_cast<std::size_t>(stripe.end[v] - stripe.filled[v]);
  Value* const boundary = end - unfilled;
  // Unfilled places before the boundary, stripe by stripe, take the filled ones behind it.
  std::size_t front = 0;
  Value* hole = stripes.empty() ? boundary : stripes[0].filled[v];
  const auto next_hole = [&] {
    while (front < stripes.size() && hole >= std::min(stripes[front].end[v], boundary)) {
      if (++front < stripes.size()) hole = stripes[front].filled[v];
    }
    return front < stripes.size() ? hole++ : nullptr;
  };
  for (const Stripes<Value>& stripe : stripes) {
    for (Value* at = std::max(stripe.begin[v], boundary); at < stripe.filled[v]; ++at) std::swap(*at, *next_hole());
  }
  return boundary;
}

}  // namespace split_detail

// Splits [first, last) into groups by `byte_of(value)` (0 to 255), the group of each byte
// value after the one before, on `threads` threads, and returns the groups' sizes.
template <typename Value, typename ByteOf>
GroupCounts SplitOnThreads(Value* first, Value* last, ByteOf byte_of, unsigned threads) {
  using split_detail::Stripes;
  const GroupCounts counts = split_detail::CountGroups(first, last, byte_of, std::max(threads, 1u));
  // Places left to fill of each group: [from, end).
  std::array<Value*, kSplitValues> from;
  std::array<Value*, kSplitValues> end;
  Value* at = first;
  for (std::size_t v = 0; v < kSplitValues; ++v) {
    from[v] = at;
    at += counts[v];
    end[v] = at;
  }
  std::size_t left = static_cast<std::size_t>(last - first);
  unsigned round_threads = std::max(threads, 1u);
  while (left > 0) {
    if (left < split_detail::kFewLeft) round_threads = 1;
    std::vector<Stripes<Value>> stripes(round_threads);
    for (unsigned t = 0; t < round_threads; ++t) {
      for (std::size_t v = 0; v < kSplitValues; ++v) {
        const std::size_t size = static_cast<std::size_t>(end[v] - from[v]);
        stripes[t].begin[v] = from[v] + size * t / round_threads;
        stripes[t].filled[v] = stripes[t].begin[v];
        stripes[t].end[v] = from[v] + size * (t + 1) / round_threads;
      }
    }
    {
      TaskThreads tasks;
      for (unsigned t = 1; t < round_threads; ++t)
        tasks.Run([&stripes, t, byte_of] { FillStripes(stripes[t], byte_of); });
      FillStripes(stripes[0], byte_of);
    }
    {
      TaskThreads tasks;
      const auto gather = [&](unsigned t) {
        for (std::size_t v = t; v < kSplitValues; v += round_threads) from[v] = GatherFilled(stripes, v, end[v]);
      };
      for (unsigned t = 1; t < round_threads; ++t) tasks.Run([&gather, t] { gather(t); });
      gather(0);
    }
    std::size_t still = 0;
    for (std::size_t v = 0; v < kSplitValues; ++v) still += static_cast<std::size_t>(end[v] - from[v]);
    // No place filled: the stripes' values all belong to stripes that are full.
    if (still == left) round_threads = 1;
    left = still;
  }
  return counts;
}

}  // namespace morvak
