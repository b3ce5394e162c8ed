#include "morvak/counting/line_sort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "morvak/common/threads.h"

namespace morvak {
namespace {

constexpr std::size_t kKeyBytes = 8;
constexpr std::size_t kByteValues = 256;
// The key byte that holds the line's first byte at the key's depth: keys are big-endian.
constexpr int kFirstKeyByte = kKeyBytes - 1;
// Below this many lines a comparison sort beats a pass that counts 256 byte values.
constexpr std::size_t kSmallRange = 256;
// Below this many lines starting threads costs more than they save.
constexpr std::size_t kParallelLines = std::size_t{1} << 16;

// The eight bytes of the line from `depth` on as one big-endian number, 0 past its end, so
// numbers order like the bytes they hold.
std::uint64_t KeyAt(const CountedLine& line, std::size_t depth) {
  if (depth >= line.length) return 0;
  const std::size_t count = std::min(kKeyBytes, line.length - depth);
  std::uint64_t key = 0;
  std::memcpy(&key, line.bytes + depth, count);
  return __builtin_bswap64(key);
}

// Past the first bytes, the lines' bytes lie in no particular order: fetch them ahead.
void LoadKeys(CountedLine* first, CountedLine* last, std::size_t depth) {
  WalkPrefetching(
      0, static_cast<std::size_t>(last - first), [first, depth](std::size_t i) { return first[i].bytes + depth; },
      [first, depth](std::size_t i) { first[i].scratch = KeyAt(first[i], depth); });
}

unsigned KeyByte(const CountedLine& line, int byte) { return static_cast<unsigned>(line.scratch >> (8 * byte)) & 0xFF; }

struct Range {
  CountedLine* first;
  CountedLine* last;
  std::size_t depth;  // every line in the range has the same bytes before this; `scratch` holds its key there
  int byte;           // the key byte to order by next; the keys agree on every byte above it
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

using Ranges = std::vector<Range>;

// Queues lines whose keys agree down to `byte` to be ordered by what follows, unless they
// have ended: a 0 byte is past the end of every line, which makes them all equal.
void QueueGroup(CountedLine* first, CountedLine* last, std::size_t depth, int byte, Ranges& pending) {
  if (last - first < 2 || KeyByte(*first, byte) == 0) return;
  if (byte > 0) {
    pending.push_back({first, last, depth, byte - 1});
    return;
  }
  LoadKeys(first, last, depth + kKeyBytes);
  pending.push_back({first, last, depth + kKeyBytes, kFirstKeyByte});
}

void SortSmall(const Range& range, Ranges& pending) {
  std::sort(range.first, range.last, [](const CountedLine& a, const CountedLine& b) { return a.scratch < b.scratch; });
  for (CountedLine* group = range.first; group != range.last;) {
    CountedLine* end = group + 1;
    while (end != range.last && end->scratch == group->scratch) ++end;
    QueueGroup(group, end, range.depth, 0, pending);
    group = end;
  }
}

// Moves the lines into groups by the range's key byte, in place, and queues each group.
void SplitByByte(const Range& range, Ranges& pending) {
  std::size_t counts[kByteValues] = {};
  for (const CountedLine* line = range.first; line != range.last; ++line) ++counts[KeyByte(*line, range.byte)];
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
      for (unsigned to = KeyByte(carried, range.byte); to != value; to = KeyByte(carried, range.byte)) {
        std::swap(carried, *heads[to]++);
      }
      *heads[value]++ = carried;
    }
  }
  for (std::size_t value = 0; value < kByteValues; ++value) {
    QueueGroup(ends[value] - counts[value], ends[value], range.depth, range.byte, pending);
  }
}

// Whether the range's lines agree on all eight bytes of their keys.
bool KeysAllEqual(const Range& range) {
  if (range.size() < 2) return true;
  const std::uint64_t key = range.first->scratch;
  return std::all_of(range.first + 1, range.last, [key](const CountedLine& line) { return line.scratch == key; });
}

// Sorts the queued ranges and every range they give rise to. A queue rather than recursion:
// lines sharing a long beginning would otherwise nest one call per byte. Lines whose keys are
// all equal (many copies of one line, or a long shared beginning) go on to their next eight
// bytes at once rather than through eight splits that move nothing.
void SortAll(Ranges& pending) {
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    if (range.byte == kFirstKeyByte && KeysAllEqual(range)) {
      QueueGroup(range.first, range.last, range.depth, 0, pending);
    } else if (range.size() < kSmallRange) {
      SortSmall(range, pending);
    } else {
      SplitByByte(range, pending);
    }
  }
}

// Sorts independent ranges on `threads` threads, the largest first so that no thread is left
// with a big one at the end.
void SortInParallel(Ranges parts, unsigned threads) {
  std::sort(parts.begin(), parts.end(), [](const Range& a, const Range& b) { return a.size() > b.size(); });
  std::atomic<std::size_t> next{0};
  const auto work = [&parts, &next] {
    Ranges pending;
    for (std::size_t part = next++; part < parts.size(); part = next++) {
      pending.push_back(parts[part]);
      SortAll(pending);
    }
  };
  TaskThreads helpers;
  for (unsigned i = 1; i < threads; ++i) helpers.Run(work);
  work();
}

// LoadKeys on `threads` threads, each on a share of the lines: each key is a wait for memory.
void LoadKeysInParallel(CountedLine* first, CountedLine* last, unsigned threads) {
  const std::ptrdiff_t share = (last - first) / threads + 1;
  TaskThreads helpers;
  for (CountedLine* from = first; from < last;) {
    CountedLine* const to = from + std::min(share, last - from);
    helpers.Run([from, to] { LoadKeys(from, to, 0); });
    from = to;
  }
}

using ByteCounts = std::array<std::size_t, kByteValues>;

ByteCounts LoadAndCountFirstBytes(CountedLine* first, CountedLine* last) {
  LoadKeys(first, last, 0);
  ByteCounts counts{};
  for (const CountedLine* line = first; line != last; ++line) ++counts[KeyByte(*line, kFirstKeyByte)];
  return counts;
}

void Scatter(const CountedLine* first, const CountedLine* last, ByteCounts places, CountedLine* sorted) {
  for (const CountedLine* line = first; line != last; ++line) sorted[places[KeyByte(*line, kFirstKeyByte)]++] = *line;
}

}  // namespace

void SortLines(std::span<CountedLine> lines) {
  CountedLine* const first = lines.data();
  CountedLine* const last = first + lines.size();
  const unsigned threads = StageThreads();
  if (lines.size() < kParallelLines || threads == 1) {
    LoadKeys(first, last, 0);
    Ranges pending{{first, last, 0, kFirstKeyByte}};
    SortAll(pending);
    return;
  }
  LoadKeysInParallel(first, last, threads);
  Ranges pending{{first, last, 0, kFirstKeyByte}};
  // Split once by the first byte; the groups are then sorted independently.
  Ranges parts;
  SplitByByte(pending.back(), parts);
  SortInParallel(std::move(parts), threads);
}

void SortLinesInto(const std::vector<std::span<CountedLine>>& parts, CountedLine* sorted) {
  std::vector<ByteCounts> counts(parts.size());
  {
    TaskThreads threads;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      threads.Run([&, i] { counts[i] = LoadAndCountFirstBytes(parts[i].data(), parts[i].data() + parts[i].size()); });
    }
  }
  // The group of lines starting with a byte holds that byte's lines of each part in turn.
  std::vector<ByteCounts> places(parts.size());
  std::array<std::size_t, kByteValues + 1> group_starts{};
  for (std::size_t value = 0; value < kByteValues; ++value) {
    std::size_t at = group_starts[value];
    for (std::size_t i = 0; i < parts.size(); ++i) {
      places[i][value] = at;
      at += counts[i][value];
    }
    group_starts[value + 1] = at;
  }
  {
    TaskThreads threads;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      threads.Run([&, i] { Scatter(parts[i].data(), parts[i].data() + parts[i].size(), places[i], sorted); });
    }
  }
  Ranges groups;
  for (std::size_t value = 0; value < kByteValues; ++value) {
    QueueGroup(sorted + group_starts[value], sorted + group_starts[value + 1], 0, kFirstKeyByte, groups);
  }
  SortInParallel(std::move(groups), StageThreads());
}

}  // namespace morvak
