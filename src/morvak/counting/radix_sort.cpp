#include "morvak/counting/radix_sort.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "morvak/common/threads.h"

namespace morvak {
namespace {

constexpr std::size_t kWordBytes = 8;
constexpr std::size_t kByteValues = 256;
// Below this many lines a comparison sort beats a pass that counts 256 byte values.
constexpr std::size_t kSmallRange = 256;
// Below this many lines starting threads costs more than they save.
constexpr std::size_t kParallelLines = std::size_t{1} << 16;

// A key of eight bytes in `scratch`: the lines keep their counts.
struct OneWordKeys {
  static constexpr std::size_t kBytes = kWordBytes;
  static void Load(CountedLine& line, std::size_t depth) { line.scratch = KeyWordAt(line, depth); }
  static unsigned Byte(const CountedLine& line, int byte) {
    return static_cast<unsigned>(line.scratch >> (8 * byte)) & 0xFF;
  }
  static bool Less(const CountedLine& a, const CountedLine& b) { return a.scratch < b.scratch; }
  static bool Equal(const CountedLine& a, const CountedLine& b) { return a.scratch == b.scratch; }
  static void Finish(CountedLine*, CountedLine*) {}
};

// A key of sixteen bytes, the first eight in `scratch` and the next in `count`, for lines
// each counted once: twice the bytes go without a look at the line, and most lines of a file
// whose lines seldom repeat differ within them. Their counts are set back to one at the end.
struct TwoWordKeys {
  static constexpr std::size_t kBytes = 2 * kWordBytes;
  static void Load(CountedLine& line, std::size_t depth) {
    line.scratch = KeyWordAt(line, depth);
    line.count = KeyWordAt(line, depth + kWordBytes);
  }
  static unsigned Byte(const CountedLine& line, int byte) {
    const std::uint64_t word = byte >= static_cast<int>(kWordBytes) ? line.scratch : line.count;
    return static_cast<unsigned>(word >> (8 * (byte % kWordBytes))) & 0xFF;
  }
  static bool Less(const CountedLine& a, const CountedLine& b) {
    return a.scratch < b.scratch || (a.scratch == b.scratch && a.count < b.count);
  }
  static bool Equal(const CountedLine& a, const CountedLine& b) { return a.scratch == b.scratch && a.count == b.count; }
  static void Finish(CountedLine* first, CountedLine* last) {
    for (CountedLine* line = first; line != last; ++line) line->count = 1;
  }
};

// The key byte that holds the line's first byte at the key's depth: keys are big-endian.
template <typename Keys>
constexpr int kFirstKeyByte = static_cast<int>(Keys::kBytes) - 1;

// Past the first bytes, the lines' bytes lie in no particular order: fetch them ahead.
template <typename Keys>
void LoadKeys(CountedLine* first, CountedLine* last, std::size_t depth) {
  WalkPrefetching(
      0, static_cast<std::size_t>(last - first), [first, depth](std::size_t i) { return first[i].bytes + depth; },
      [first, depth](std::size_t i) { Keys::Load(first[i], depth); });
}

struct Range {
  CountedLine* first;
  CountedLine* last;
  std::size_t depth;  // every line in the range has the same bytes before this; its key holds the bytes from there
  int byte;           // the key byte to order by next; the keys agree on every byte above it
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

using Ranges = std::vector<Range>;

// Queues lines whose keys agree down to `byte` to be ordered by what follows, unless they
// have ended: a 0 byte is past the end of every line, which makes them all equal.
template <typename Keys>
void QueueGroup(CountedLine* first, CountedLine* last, std::size_t depth, int byte, Ranges& pending) {
  if (last - first < 2 || Keys::Byte(*first, byte) == 0) return;
  if (byte > 0) {
    pending.push_back({first, last, depth, byte - 1});
    return;
  }
  LoadKeys<Keys>(first, last, depth + Keys::kBytes);
  pending.push_back({first, last, depth + Keys::kBytes, kFirstKeyByte<Keys>});
}

template <typename Keys>
void SortSmall(const Range& range, Ranges& pending) {
  std::sort(range.first, range.last, [](const CountedLine& a, const CountedLine& b) { return Keys::Less(a, b); });
  for (CountedLine* group = range.first; group != range.last;) {
    CountedLine* end = group + 1;
    while (end != range.last && Keys::Equal(*end, *group)) ++end;
    QueueGroup<Keys>(group, end, range.depth, 0, pending);
    group = end;
  }
}

// Moves the lines into groups by the range's key byte, in place, and hands each group to
// `on_group(first, last)`.
template <typename Keys, typename OnGroup>
void SplitByByte(const Range& range, OnGroup on_group) {
  std::size_t counts[kByteValues] = {};
  for (const CountedLine* line = range.first; line != range.last; ++line) ++counts[Keys::Byte(*line, range.byte)];
  CountedLine* heads[kByteValues];
  CountedLine* ends[kByteValues];
  CountedLine* at = range.first;
  for (std::size_t value = 0; value < kByteValues; ++value) {
    heads[value] = at;
    at += counts[value];
    ends[value] = at;
  }
  // Each line taken out of place is carried to its group's next free place, and the line found
  // there carried on, until a line for the group being filled turns up.
  for (std::size_t value = 0; value < kByteValues; ++value) {
    while (heads[value] != ends[value]) {
      CountedLine carried = *heads[value];
      for (unsigned to = Keys::Byte(carried, range.byte); to != value; to = Keys::Byte(carried, range.byte)) {
        std::swap(carried, *heads[to]++);
      }
      *heads[value]++ = carried;
    }
  }
  for (std::size_t value = 0; value < kByteValues; ++value) {
    if (counts[value] != 0) on_group(ends[value] - counts[value], ends[value]);
  }
}

// Whether the range's lines agree on every byte of their keys.
template <typename Keys>
bool KeysAllEqual(const Range& range) {
  if (range.size() < 2) return true;
  const CountedLine& key = *range.first;
  return std::all_of(range.first + 1, range.last, [&key](const CountedLine& line) { return Keys::Equal(line, key); });
}

// Sorts the queued ranges and every range they give rise to. A queue rather than recursion:
// lines sharing a long beginning would otherwise nest one call per byte. Lines whose keys are
// all equal (many copies of one line, or a long shared beginning) go on to their next key's
// bytes at once rather than through a split for each byte that moves nothing.
template <typename Keys>
void SortAll(Ranges& pending) {
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    if (range.byte == kFirstKeyByte<Keys> && KeysAllEqual<Keys>(range)) {
      QueueGroup<Keys>(range.first, range.last, range.depth, 0, pending);
    } else if (range.size() < kSmallRange) {
      SortSmall<Keys>(range, pending);
    } else {
      SplitByByte<Keys>(range, [&range, &pending](CountedLine* first, CountedLine* last) {
        QueueGroup<Keys>(first, last, range.depth, range.byte, pending);
      });
    }
  }
}

// Lines whose keys at depth 0 agree down to `agreed`, or on no byte at all, to be sorted on
// their own.
constexpr int kNoByteAgreed = -1;
struct Group {
  CountedLine* first;
  CountedLine* last;
  int agreed;
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

// Sorts a group, its lines' counts made good again.
template <typename Keys>
void SortGroup(const Group& group, Ranges& pending) {
  if (group.agreed == kNoByteAgreed) {
    pending.push_back({group.first, group.last, 0, kFirstKeyByte<Keys>});
  } else {
    QueueGroup<Keys>(group.first, group.last, 0, group.agreed, pending);
  }
  SortAll<Keys>(pending);
  Keys::Finish(group.first, group.last);
}

// Sorts independent groups on `threads` threads, the largest first so that no thread is left
// with a big one at the end.
template <typename Keys>
void SortInParallel(std::vector<Group> groups, unsigned threads) {
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.size() > b.size(); });
  std::atomic<std::size_t> next{0};
  const auto work = [&groups, &next] {
    Ranges pending;
    for (std::size_t group = next++; group < groups.size(); group = next++) SortGroup<Keys>(groups[group], pending);
  };
  TaskThreads helpers;
  for (unsigned i = 1; i < threads; ++i) helpers.Run(work);
  work();
}

// LoadKeys on `threads` threads, each on a share of the lines: each key is a wait for memory.
template <typename Keys>
void LoadKeysInParallel(CountedLine* first, CountedLine* last, unsigned threads) {
  const std::ptrdiff_t share = (last - first) / threads + 1;
  TaskThreads helpers;
  for (CountedLine* from = first; from < last;) {
    CountedLine* const to = from + std::min(share, last - from);
    helpers.Run([from, to] { LoadKeys<Keys>(from, to, 0); });
    from = to;
  }
}

// The lines of several arrays are split on their first two bytes at once: a pass over every
// line that a split by one byte would leave to each group.
constexpr std::size_t kPairValues = kByteValues * kByteValues;
using PairCounts = std::vector<std::size_t>;

template <typename Keys>
std::size_t FirstPair(const CountedLine& line) {
  return Keys::Byte(line, kFirstKeyByte<Keys>) << 8 | Keys::Byte(line, kFirstKeyByte<Keys> - 1);
}

template <typename Keys>
PairCounts LoadAndCountFirstPairs(CountedLine* first, CountedLine* last) {
  LoadKeys<Keys>(first, last, 0);
  PairCounts counts(kPairValues);
  for (const CountedLine* line = first; line != last; ++line) ++counts[FirstPair<Keys>(*line)];
  return counts;
}

template <typename Keys>
void Scatter(const CountedLine* first, const CountedLine* last, PairCounts places, CountedLine* sorted) {
  for (const CountedLine* line = first; line != last; ++line) sorted[places[FirstPair<Keys>(*line)]++] = *line;
}

template <typename Keys>
void Sort(std::span<CountedLine> lines, ThreadCount thread_count) {
  CountedLine* const first = lines.data();
  CountedLine* const last = first + lines.size();
  const unsigned threads = lines.size() < kParallelLines ? 1 : thread_count.ForStage();
  if (threads == 1) {
    LoadKeys<Keys>(first, last, 0);
    Ranges pending;
    SortGroup<Keys>({first, last, kNoByteAgreed}, pending);
    return;
  }
  LoadKeysInParallel<Keys>(first, last, threads);
  // Split once by the first byte; the groups are then sorted independently.
  std::vector<Group> groups;
  SplitByByte<Keys>(Range{first, last, 0, kFirstKeyByte<Keys>}, [&groups](CountedLine* from, CountedLine* to) {
    groups.push_back({from, to, kFirstKeyByte<Keys>});
  });
  SortInParallel<Keys>(std::move(groups), threads);
}

template <typename Keys>
void SortInto(const std::vector<std::span<CountedLine>>& parts, CountedLine* sorted, ThreadCount thread_count) {
  std::vector<PairCounts> counts(parts.size());
  {
    TaskThreads threads;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      threads.Run([&, i] { counts[i] = LoadAndCountFirstPairs<Keys>(parts[i].data(), parts[i].data() + parts[i].size()); });
    }
  }
  // The group of lines starting with two bytes holds those lines of each part in turn; each
  // part's counts become the places its lines go to.
  std::vector<std::size_t> group_starts(kPairValues + 1);
  for (std::size_t value = 0; value < kPairValues; ++value) {
    std::size_t at = group_starts[value];
    for (PairCounts& part : counts) at += std::exchange(part[value], at);
    group_starts[value + 1] = at;
  }
  {
    TaskThreads threads;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      threads.Run([&, i] { Scatter<Keys>(parts[i].data(), parts[i].data() + parts[i].size(), counts[i], sorted); });
    }
  }
  std::vector<Group> groups;
  for (std::size_t value = 0; value < kPairValues; ++value) {
    if (group_starts[value] == group_starts[value + 1]) continue;
    groups.push_back({sorted + group_starts[value], sorted + group_starts[value + 1], kFirstKeyByte<Keys> - 1});
  }
  SortInParallel<Keys>(std::move(groups), thread_count.ForStage());
}

}  // namespace

void RadixSortLines(std::span<CountedLine> lines, ThreadCount threads, Counts counts) {
  if (counts == Counts::kAllOne) return Sort<TwoWordKeys>(lines, threads);
  Sort<OneWordKeys>(lines, threads);
}

void RadixSortLinesInto(const std::vector<std::span<CountedLine>>& parts, CountedLine* sorted, ThreadCount threads,
                   Counts counts) {
  if (counts == Counts::kAllOne) return SortInto<TwoWordKeys>(parts, sorted, threads);
  SortInto<OneWordKeys>(parts, sorted, threads);
}

}  // namespace morvak
