#include "morvak/counting/radix_sort.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "morvak/common/threads.h"
#include "morvak/counting/split_on_threads.h"

namespace morvak {
namespace {

constexpr std::size_t kWordBytes = 8;
constexpr std::size_t kByteValues = 256;
// Below this many lines a comparison sort beats a pass that counts 256 byte values.
constexpr std::size_t kSmallRange = 256;
// Up to this many lines are split by way of a buffer rather than in place: a buffer that stays
// in the processor's cache beside them, and small beside any memory budget, as each sorting
// thread has one (at 384 KiB, 1.4 MB of the 70 MB that 1 GB takes at --memory=64M).
constexpr std::size_t kBufferedSplitBytes = std::size_t{128} << 10;
// From this many lines on (more than a core's cache holds) a split in place swaps lines in
// rounds rather than carrying each on to the next.
constexpr std::size_t kSplitInRoundsLines = std::size_t{1} << 16;
// Below this many lines starting threads costs more than they save.
constexpr std::size_t kParallelLines = std::size_t{1} << 16;

// A key of eight bytes in `scratch`: the lines keep their counts.
struct OneWordKeys {
  using Line = CountedLine;
  static constexpr std::size_t kBytes = kWordBytes;
  // Whether the lines come with their keys from their first byte on already.
  static constexpr bool kLoadedAtStart = false;
  static const char* Address(const CountedLine& line, std::size_t depth) { return line.bytes + depth; }
  static void Load(CountedLine& line, std::size_t depth) { line.scratch = KeyWordAt(line, depth); }
  static unsigned Byte(const CountedLine& line, int byte) {
    return static_cast<unsigned>(line.scratch >> (8 * byte)) & 0xFF;
  }
  static bool Less(const CountedLine& a, const CountedLine& b) { return a.scratch < b.scratch; }
  static bool Equal(const CountedLine& a, const CountedLine& b) { return a.scratch == b.scratch; }
};

// The eight bytes a held line keeps, loaded when it was stored: lines that differ within them
// go without a look at their bytes.
struct HeldKeys {
  using Line = HeldLine;
  static constexpr std::size_t kBytes = kWordBytes;
  static constexpr bool kLoadedAtStart = true;
  static const char* Address(const HeldLine& line, std::size_t depth) { return line.bytes() + depth; }
  static void Load(HeldLine& line, std::size_t depth) { line.LoadKey(depth); }
  static unsigned Byte(const HeldLine& line, int byte) { return static_cast<unsigned>(line.key >> (8 * byte)) & 0xFF; }
  static bool Less(const HeldLine& a, const HeldLine& b) { return a.key < b.key; }
  static bool Equal(const HeldLine& a, const HeldLine& b) { return a.key == b.key; }
};

// The key byte that holds the line's first byte at the key's depth: keys are big-endian.
template <typename Keys>
constexpr int kFirstKeyByte = static_cast<int>(Keys::kBytes) - 1;

// Past the first bytes, the lines' bytes lie in no particular order: fetch them ahead.
template <typename Keys, typename Line = typename Keys::Line>
void LoadKeys(Line* first, Line* last, std::size_t depth) {
  WalkPrefetching(
      0, static_cast<std::size_t>(last - first), [first, depth](std::size_t i) { return Keys::Address(first[i], depth); },
      [first, depth](std::size_t i) { Keys::Load(first[i], depth); });
}

template <typename Line>
struct Range {
  Line* first;
  Line* last;
  std::size_t depth;  // every line in the range has the same bytes before this; its key holds the bytes from there
  int byte;           // the key byte to order by next; the keys agree on every byte above it
  std::uint64_t first_key = 0;  // for kRestoreKeys: the key from their first byte, which all the lines share
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

template <typename Keys>
using Ranges = std::vector<Range<typename Keys::Line>>;

// The `byte` of a range queued to have its lines' keys from their first byte set again once
// the lines queued after it are sorted: held lines leave the sort with the keys they came
// with, which their writers compare. The lines of such a range agreed on that key, so it is
// set without a look at their bytes.
constexpr int kRestoreKeys = -1;

// Runs of lines queued to be ordered by their next keys, which are loaded for all of them at
// once (Load) before any is sorted: the runs that a split or a small sort leaves are mostly
// short, and their lines' bytes lie anywhere, so they are fetched ahead across the runs.
template <typename Keys, typename Line = typename Keys::Line>
class KeyLoads {
 public:
  void Add(Line* first, Line* last, std::size_t depth) { runs_.push_back({first, last, depth}); }

  void Load() {
    if (runs_.empty()) return;
    Cursor ahead{runs_, 0, runs_[0].first};
    for (std::size_t i = 0; i < kPrefetchDistance; ++i) ahead.Prefetch();
    for (const Run& run : runs_) {
      for (Line* line = run.first; line != run.last; ++line) {
        ahead.Prefetch();
        Keys::Load(*line, run.depth);
      }
    }
    runs_.clear();
  }

 private:
  struct Run {
    Line* first;
    Line* last;
    std::size_t depth;
  };
  // Where the bytes are fetched ahead: the next line of the runs whose bytes are not yet asked for.
  struct Cursor {
    const std::vector<Run>& runs;
    std::size_t run;
    const Line* line;
    void Prefetch() {
      while (run < runs.size() && line == runs[run].last) line = ++run < runs.size() ? runs[run].first : nullptr;
      if (run == runs.size()) return;
      __builtin_prefetch(Keys::Address(*line, runs[run].depth));
      ++line;
    }
  };
  std::vector<Run> runs_;
};

// Queues lines whose keys agree down to `byte` to be ordered by what follows, unless they
// have ended: a 0 byte is past the end of every line, which makes them all equal. Lines whose
// keys agree on every byte go on to their next keys, which `loads` loads.
template <typename Keys, typename Line = typename Keys::Line>
void QueueGroup(Line* first, Line* last, std::size_t depth, int byte, Ranges<Keys>& pending, KeyLoads<Keys>& loads) {
  if (last - first < 2 || Keys::Byte(*first, byte) == 0) return;
  if (byte > 0) {
    pending.push_back({first, last, depth, byte - 1});
    return;
  }
  // Lines past their first key have been queued so from a range that restores it.
  if constexpr (Keys::kLoadedAtStart) {
    if (depth == 0) pending.push_back({first, last, 0, kRestoreKeys, first->key});
  }
  loads.Add(first, last, depth + Keys::kBytes);
  pending.push_back({first, last, depth + Keys::kBytes, kFirstKeyByte<Keys>});
}

template <typename Keys, typename Line = typename Keys::Line>
void SortSmall(const Range<Line>& range, Ranges<Keys>& pending, KeyLoads<Keys>& loads) {
  std::sort(range.first, range.last, [](const Line& a, const Line& b) { return Keys::Less(a, b); });
  for (Line* group = range.first; group != range.last;) {
    Line* end = group + 1;
    while (end != range.last && Keys::Equal(*end, *group)) ++end;
    QueueGroup<Keys>(group, end, range.depth, 0, pending, loads);
    group = end;
  }
}

// Moves lines to the groups whose next free places are `heads` and whose ends are `ends`: each
// line taken out of place is carried to its group's next free place, and the line found there
// carried on, until a line for the group being filled turns up.
template <typename Keys, typename Line>
void CarryToPlaces(int byte, Line** heads, Line* const* ends) {
  for (std::size_t value = 0; value < kByteValues; ++value) {
    while (heads[value] != ends[value]) {
      Line carried = *heads[value];
      for (unsigned to = Keys::Byte(carried, byte); to != value; to = Keys::Byte(carried, byte)) {
        std::swap(carried, *heads[to]++);
      }
      *heads[value]++ = carried;
    }
  }
}

// The same in rounds: each line in the part of a group not yet filled is swapped into the next
// free place of its own group, where it stays; the line it changes places with is looked at in
// the next round. Each swap needs nothing of the one before, so the waits for the memory of a
// range far larger than the cache overlap, where carrying each line on to the next waits for
// one after another. Every swap fills a place, so there are as many as lines.
template <typename Keys, typename Line>
void SwapInRounds(const std::size_t* counts, int byte, Line** heads, Line* const* ends) {
  unsigned char unfilled[kByteValues];
  std::size_t groups = 0;
  for (std::size_t value = 0; value < kByteValues; ++value) {
    if (counts[value] != 0) unfilled[groups++] = static_cast<unsigned char>(value);
  }
  while (groups > 0) {
    std::size_t left = 0;
    for (std::size_t i = 0; i < groups; ++i) {
      if (heads[unfilled[i]] != ends[unfilled[i]]) unfilled[left++] = unfilled[i];
    }
    groups = left;
    for (std::size_t i = 0; i < groups; ++i) {
      Line* const end = ends[unfilled[i]];
      for (Line* at = heads[unfilled[i]]; at < end; ++at) std::swap(*at, *heads[Keys::Byte(*at, byte)]++);
    }
  }
}

// Moves the lines into groups by the range's key byte, in place, and hands each group to
// `on_group(first, last)`.
template <typename Keys, typename OnGroup, typename Line = typename Keys::Line>
void SplitByByte(const Range<Line>& range, OnGroup on_group) {
  std::size_t counts[kByteValues] = {};
  for (const Line* line = range.first; line != range.last; ++line) ++counts[Keys::Byte(*line, range.byte)];
  Line* heads[kByteValues];
  Line* ends[kByteValues];
  Line* at = range.first;
  for (std::size_t value = 0; value < kByteValues; ++value) {
    heads[value] = at;
    at += counts[value];
    ends[value] = at;
  }
  if (range.size() < kSplitInRoundsLines) {
    CarryToPlaces<Keys>(range.byte, heads, ends);
  } else {
    SwapInRounds<Keys>(counts, range.byte, heads, ends);
  }
  for (std::size_t value = 0; value < kByteValues; ++value) {
    if (counts[value] != 0) on_group(ends[value] - counts[value], ends[value]);
  }
}

// The same, by way of `buffer`, which has room for the range: each line is copied to its
// group's next place there, and the groups copied back. Faster than moving lines in place,
// where each move waits for the one before.
template <typename Keys, typename OnGroup, typename Line = typename Keys::Line>
void SplitByByteThrough(Line* buffer, const Range<Line>& range, OnGroup on_group) {
  std::size_t counts[kByteValues] = {};
  for (const Line* line = range.first; line != range.last; ++line) ++counts[Keys::Byte(*line, range.byte)];
  std::size_t places[kByteValues];
  std::size_t at = 0;
  for (std::size_t value = 0; value < kByteValues; ++value) {
    places[value] = at;
    at += counts[value];
  }
  for (const Line* line = range.first; line != range.last; ++line) buffer[places[Keys::Byte(*line, range.byte)]++] = *line;
  std::copy(buffer, buffer + range.size(), range.first);
  for (std::size_t value = 0; value < kByteValues; ++value) {
    if (counts[value] != 0) on_group(range.first + places[value] - counts[value], range.first + places[value]);
  }
}

template <typename Line>
constexpr std::size_t kBufferedSplitLines = kBufferedSplitBytes / sizeof(Line);

// A buffer for SplitByByteThrough.
template <typename Line>
std::unique_ptr<Line[]> SplitBuffer() {
  // Lines are plain values, which need no filling in.
  return std::unique_ptr<Line[]>(new Line[kBufferedSplitLines<Line>]);
}

// Whether the range's lines agree on every byte of their keys.
template <typename Keys, typename Line = typename Keys::Line>
bool KeysAllEqual(const Range<Line>& range) {
  if (range.size() < 2) return true;
  const Line& key = *range.first;
  return std::all_of(range.first + 1, range.last, [&key](const Line& line) { return Keys::Equal(line, key); });
}

// Sorts the queued ranges and every range they give rise to. A queue rather than recursion:
// lines sharing a long beginning would otherwise nest one call per byte. Lines whose keys are
// all equal (many copies of one line, or a long shared beginning) go on to their next key's
// bytes at once rather than through a split for each byte that moves nothing.
template <typename Keys, typename Line = typename Keys::Line>
void SortAll(Ranges<Keys>& pending, KeyLoads<Keys>& loads, Line* buffer) {
  while (!pending.empty()) {
    const Range<Line> range = pending.back();
    pending.pop_back();
    if (range.byte == kRestoreKeys) {
      if constexpr (Keys::kLoadedAtStart) {
        for (Line* line = range.first; line != range.last; ++line) line->key = range.first_key;
      }
    } else if (range.byte == kFirstKeyByte<Keys> && KeysAllEqual<Keys>(range)) {
      QueueGroup<Keys>(range.first, range.last, range.depth, 0, pending, loads);
    } else if (range.size() < kSmallRange) {
      SortSmall<Keys>(range, pending, loads);
    } else {
      const auto queue = [&range, &pending, &loads](Line* first, Line* last) {
        QueueGroup<Keys>(first, last, range.depth, range.byte, pending, loads);
      };
      if (range.size() <= kBufferedSplitLines<Line>) {
        SplitByByteThrough<Keys>(buffer, range, queue);
      } else {
        SplitByByte<Keys>(range, queue);
      }
    }
    loads.Load();
  }
}

// Lines whose keys at depth 0 agree down to `agreed`, or on no byte at all, to be sorted on
// their own.
constexpr int kNoByteAgreed = -1;
template <typename Line>
struct Group {
  Line* first;
  Line* last;
  int agreed;
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

template <typename Keys, typename Line = typename Keys::Line>
void SortGroup(const Group<Line>& group, Ranges<Keys>& pending, KeyLoads<Keys>& loads, Line* buffer) {
  if (group.agreed == kNoByteAgreed) {
    pending.push_back({group.first, group.last, 0, kFirstKeyByte<Keys>});
  } else {
    QueueGroup<Keys>(group.first, group.last, 0, group.agreed, pending, loads);
    loads.Load();
  }
  SortAll<Keys>(pending, loads, buffer);
}

// Sorts independent groups on `threads` threads, the largest first so that no thread is left
// with a big one at the end.
template <typename Keys, typename Groups>
void SortInParallel(Groups groups, unsigned threads) {
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  std::atomic<std::size_t> next{0};
  const auto work = [&groups, &next] {
    Ranges<Keys> pending;
    KeyLoads<Keys> loads;
    const auto buffer = SplitBuffer<typename Keys::Line>();
    for (std::size_t group = next++; group < groups.size(); group = next++) {
      SortGroup<Keys>(groups[group], pending, loads, buffer.get());
    }
  };
  TaskThreads helpers;
  for (unsigned i = 1; i < threads; ++i) helpers.Run(work);
  work();
}

// LoadKeys on `threads` threads, each on a share of the lines: each key is a wait for memory.
template <typename Keys, typename Line = typename Keys::Line>
void LoadKeysInParallel(Line* first, Line* last, unsigned threads) {
  const std::ptrdiff_t share = (last - first) / threads + 1;
  TaskThreads helpers;
  for (Line* from = first; from < last;) {
    Line* const to = from + std::min(share, last - from);
    helpers.Run([from, to] { LoadKeys<Keys>(from, to, 0); });
    from = to;
  }
}

// The lines of several arrays are split on their first byte, or on their first two at once
// when they are many: a pass over every line that a split by one byte would leave to each
// group. Fewer lines are split by one, as the counts of every pair of bytes would cost more
// than the pass saves.
constexpr std::size_t kLinesPerPairValue = 16;
using ValueCounts = std::vector<std::size_t>;

template <int kSplitBytes>
constexpr std::size_t kSplitValues = kSplitBytes == 2 ? kByteValues * kByteValues : kByteValues;

template <typename Keys, int kSplitBytes>
std::size_t FirstBytes(const typename Keys::Line& line) {
  if constexpr (kSplitBytes == 1) return Keys::Byte(line, kFirstKeyByte<Keys>);
  return Keys::Byte(line, kFirstKeyByte<Keys>) << 8 | Keys::Byte(line, kFirstKeyByte<Keys> - 1);
}

template <typename Keys, int kSplitBytes, typename Line = typename Keys::Line>
ValueCounts LoadAndCountFirstBytes(Line* first, Line* last) {
  if constexpr (!Keys::kLoadedAtStart) LoadKeys<Keys>(first, last, 0);
  ValueCounts counts(kSplitValues<kSplitBytes>);
  for (const Line* line = first; line != last; ++line) ++counts[FirstBytes<Keys, kSplitBytes>(*line)];
  return counts;
}

template <typename Keys, int kSplitBytes, typename Line = typename Keys::Line>
void Scatter(const Line* first, const Line* last, ValueCounts& places, Line* sorted) {
  for (const Line* line = first; line != last; ++line) sorted[places[FirstBytes<Keys, kSplitBytes>(*line)]++] = *line;
}

template <typename Keys, typename Line = typename Keys::Line>
void Sort(std::span<Line> lines, ThreadCount thread_count) {
  Line* const first = lines.data();
  Line* const last = first + lines.size();
  const unsigned threads = lines.size() < kParallelLines ? 1 : thread_count.ForStage();
  if (threads == 1) {
    if constexpr (!Keys::kLoadedAtStart) LoadKeys<Keys>(first, last, 0);
    Ranges<Keys> pending;
    KeyLoads<Keys> loads;
    SortGroup<Keys>({first, last, kNoByteAgreed}, pending, loads, SplitBuffer<Line>().get());
    return;
  }
  if constexpr (!Keys::kLoadedAtStart) LoadKeysInParallel<Keys>(first, last, threads);
  // Split once by the first byte, on every thread; the groups are then sorted independently.
  const GroupCounts counts = SplitOnThreads(
      first, last, [](const Line& line) { return Keys::Byte(line, kFirstKeyByte<Keys>); }, threads);
  std::vector<Group<Line>> groups;
  for (Line* from = first; const std::size_t count : counts) {
    if (count != 0) groups.push_back({from, from + count, kFirstKeyByte<Keys>});
    from += count;
  }
  SortInParallel<Keys>(std::move(groups), threads);
}

template <typename Keys, int kSplitBytes, typename Line = typename Keys::Line>
void SortInto(const std::vector<std::span<Line>>& parts, Line* sorted, ThreadCount thread_count) {
  constexpr std::size_t kValues = kSplitValues<kSplitBytes>;
  std::vector<ValueCounts> counts(parts.size());
  {
    TaskThreads threads;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      threads.Run([&, i] {
        counts[i] = LoadAndCountFirstBytes<Keys, kSplitBytes>(parts[i].data(), parts[i].data() + parts[i].size());
      });
    }
  }
  // The group of lines starting with the same bytes holds those lines of each part in turn;
  // each part's counts become the places its lines go to.
  std::vector<std::size_t> group_starts(kValues + 1);
  for (std::size_t value = 0; value < kValues; ++value) {
    std::size_t at = group_starts[value];
    for (ValueCounts& part : counts) at += std::exchange(part[value], at);
    group_starts[value + 1] = at;
  }
  {
    TaskThreads threads;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      threads.Run([&, i] {
        Scatter<Keys, kSplitBytes>(parts[i].data(), parts[i].data() + parts[i].size(), counts[i], sorted);
      });
    }
  }
  std::vector<Group<Line>> groups;
  for (std::size_t value = 0; value < kValues; ++value) {
    if (group_starts[value] == group_starts[value + 1]) continue;
    groups.push_back({sorted + group_starts[value], sorted + group_starts[value + 1], kFirstKeyByte<Keys> + 1 - kSplitBytes});
  }
  SortInParallel<Keys>(std::move(groups), thread_count.ForStage());
}

template <typename Keys, typename Line = typename Keys::Line>
void SortInto(const std::vector<std::span<Line>>& parts, Line* sorted, ThreadCount threads) {
  std::size_t lines = 0;
  for (const std::span<Line> part : parts) lines += part.size();
  if (lines >= kLinesPerPairValue * kSplitValues<2>) return SortInto<Keys, 2>(parts, sorted, threads);
  SortInto<Keys, 1>(parts, sorted, threads);
}

}  // namespace

void RadixSortLines(std::span<CountedLine> lines, ThreadCount threads) { Sort<OneWordKeys>(lines, threads); }
void RadixSortLines(std::span<HeldLine> lines, ThreadCount threads) { Sort<HeldKeys>(lines, threads); }

void RadixSortLinesInto(const std::vector<std::span<CountedLine>>& parts, CountedLine* sorted, ThreadCount threads) {
  SortInto<OneWordKeys>(parts, sorted, threads);
}
void RadixSortLinesInto(const std::vector<std::span<HeldLine>>& parts, HeldLine* sorted, ThreadCount threads) {
  SortInto<HeldKeys>(parts, sorted, threads);
}

}  // namespace morvak
