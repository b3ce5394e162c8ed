#include "morvak/output/line_output.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "morvak/common/line_records.h"
#include "morvak/common/threads.h"
#include "morvak/counting/line_join.h"

namespace morvak {
namespace {

constexpr std::size_t kSmallestGroup = 64 * 1024;
constexpr std::size_t kLargestGroup = std::size_t{1} << 20;
// The buffers of both batches together take at most this share of the memory budget.
constexpr std::size_t kBudgetShare = 16;
// An output of at most this many lines and bytes is made on the calling thread: the copies of
// a line are made in place in the writer's block, which threads formatting into buffers of
// their own hand over no sooner while the output is this small (measured: 19 MB of word
// file output 1.07x faster so, 110 MB 1.17x slower).
constexpr std::size_t kFewLines = std::size_t{1} << 16;
constexpr std::uint64_t kFewBytes = std::uint64_t{32} << 20;

// Held lines come with their equals next to them, and are joined as they are written.
template <typename Line>
constexpr bool kJoins = std::is_same_v<Line, HeldLine>;

// Lines whose records are made into a buffer, or one line (held: one run of equal lines)
// whose records would not fit one and go to the output as they are. `bytes` is what the
// records take at most until they are made, and then what they took.
template <typename Line>
struct LineGroup {
  std::span<const Line> lines;
  std::size_t bytes;
  bool buffered;
};

// The line at the start of `rest` with its equals after it, when they are joined.
template <typename Line>
std::size_t RunAtStart(std::span<const Line> rest) {
  std::size_t size = 1;
  if constexpr (kJoins<Line>) {
    while (size < rest.size() && SameLine(rest[size], rest[0])) ++size;
  }
  return size;
}

// The group at the start of `rest`: as many lines as fit `limit` bytes, and never part of a
// run of lines that are joined. Each line's records are counted as if it stood alone, which
// is at least what a joined run of it takes.
template <typename Line>
LineGroup<Line> NextGroup(std::span<const Line> rest, RecordLayout layout, std::string_view line_end,
                          std::size_t limit) {
  const auto records = [layout, line_end](const Line& line) {
    return RecordsSize(layout, LengthOf(line), CountOf(line), line_end);
  };
  const std::uint64_t first = records(rest[0]);
  if (first > limit) return {rest.first(RunAtStart(rest)), 0, false};
  std::size_t bytes = static_cast<std::size_t>(first);
  std::size_t size = 1;
  for (; size < rest.size() && bytes + records(rest[size]) <= limit; ++size) {
    bytes += static_cast<std::size_t>(records(rest[size]));
  }
  if constexpr (kJoins<Line>) {
    if (size < rest.size() && SameLine(rest[size], rest[size - 1])) {
      std::size_t run = size - 1;
      while (run > 0 && SameLine(rest[run - 1], rest[run])) --run;
      if (run == 0) return {rest.first(RunAtStart(rest)), 0, false};
      for (std::size_t i = run; i < size; ++i) bytes -= static_cast<std::size_t>(records(rest[i]));
      size = run;
    }
  }
  return {rest.first(size), bytes, true};
}

// Puts the lines' records at `at` and returns their end. The lines' bytes lie in no particular
// order: fetch them ahead.
template <RecordLayout kLayout, typename Line>
char* FormatLines(std::span<const Line> lines, std::string_view line_end, char* at) {
  // Each copy of a line is written anyway: no need to join them.
  if constexpr (kJoins<Line> && kLayout != RecordLayout::kEveryCopy) {
    ForEachJoined(lines, [line_end, &at](std::string_view line, std::uint64_t count) {
      at = PutLaidOut<kLayout>(at, line, count, line_end);
    });
  } else {
    WalkPrefetching(
        0, lines.size(), [lines](std::size_t i) { return BytesOf(lines[i]); },
        [lines, line_end, &at](std::size_t i) { at = PutLaidOut<kLayout>(at, lines[i].text(), CountOf(lines[i]), line_end); });
  }
  return at;
}

template <typename Line>
char* PutLaidOutLines(std::span<const Line> lines, RecordLayout layout, std::string_view line_end, char* at) {
  switch (layout) {
    case RecordLayout::kEveryCopy: return FormatLines<RecordLayout::kEveryCopy>(lines, line_end, at);
    case RecordLayout::kOnce: return FormatLines<RecordLayout::kOnce>(lines, line_end, at);
    case RecordLayout::kCounted: return FormatLines<RecordLayout::kCounted>(lines, line_end, at);
  }
  return at;
}

template <typename Line>
void FormatGroup(LineGroup<Line>& group, RecordLayout layout, std::string_view line_end, char* at) {
  group.bytes = static_cast<std::size_t>(PutLaidOutLines(group.lines, layout, line_end, at) - at);
}

// Up to one group per thread, each with a buffer of `limit` bytes kept from batch to batch.
template <typename Line>
class GroupBatch {
 public:
  GroupBatch(unsigned threads, LineLayout layout, std::size_t limit)
      : buffers_(threads), layout_(layout.records), line_end_(layout.line_end), limit_(limit) {}

  bool empty() const { return groups_.empty(); }

  // Takes the next groups off the front of `rest`.
  void Plan(std::span<const Line>& rest) {
    groups_.clear();
    while (!rest.empty() && groups_.size() < buffers_.size()) {
      groups_.push_back(NextGroup(rest, layout_, line_end_, limit_));
      rest = rest.subspan(groups_.back().lines.size());
    }
  }

  // Formats the buffered groups on a thread each, done when `workers` are joined; when the
  // sort may run one thread only, here and now. A caller that waits for them at once formats
  // the last group itself, so a batch of one group starts no thread.
  void Start(TaskThreads& workers, bool caller_waits) {
    std::size_t last = groups_.size();
    while (last > 0 && !groups_[last - 1].buffered) --last;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
      if (!groups_[i].buffered) continue;
      if (buffers_[i] == nullptr) buffers_[i].reset(new char[limit_]);
      if (buffers_.size() == 1 || (caller_waits && i + 1 == last)) {
        FormatGroup(groups_[i], layout_, line_end_, buffers_[i].get());
        continue;
      }
      workers.Run([this, i] { FormatGroup(groups_[i], layout_, line_end_, buffers_[i].get()); });
    }
  }

  void Write(FileWriter& output) const {
    for (std::size_t i = 0; i < groups_.size(); ++i) {
      const LineGroup<Line>& group = groups_[i];
      if (group.buffered) {
        output.WriteThrough(buffers_[i].get(), group.bytes);
        continue;
      }
      std::uint64_t count = 0;
      for (const Line& line : group.lines) count += CountOf(line);
      AppendLaidOut(output, {layout_, line_end_}, group.lines[0].text(), count);
    }
  }

 private:
  std::vector<LineGroup<Line>> groups_;
  std::vector<std::unique_ptr<char[]>> buffers_;
  RecordLayout layout_;
  std::string_view line_end_;
  std::size_t limit_;
};

template <typename Line>
bool FewBytes(std::span<const Line> lines, LineLayout layout) {
  if (lines.size() > kFewLines) return false;
  std::uint64_t bytes = 0;
  for (const Line& line : lines) {
    bytes += RecordsSize(layout.records, LengthOf(line), CountOf(line), layout.line_end);
    if (bytes > kFewBytes) return false;
  }
  return true;
}

template <typename Line>
void WriteSorted(std::span<const Line> lines, LineLayout layout, std::size_t memory_budget, ThreadCount thread_count,
                 FileWriter& output) {
  // A small output goes straight into the writer's block: threads and buffers of its own
  // would cost it more than they overlap.
  if (FewBytes(lines, layout)) {
    if constexpr (kJoins<Line>) {
      ForEachJoined(lines, [&](std::string_view line, std::uint64_t count) { AppendLaidOut(output, layout, line, count); });
    } else {
      for (const Line& line : lines) AppendLaidOut(output, layout, line.text(), line.count);
    }
    return;
  }
  const unsigned threads = thread_count.ForStage();
  const std::size_t limit = std::clamp(memory_budget / (kBudgetShare * 2 * threads), kSmallestGroup, kLargestGroup);
  GroupBatch<Line> batches[2] = {GroupBatch<Line>(threads, layout, limit), GroupBatch<Line>(threads, layout, limit)};
  batches[0].Plan(lines);
  {
    TaskThreads workers;
    batches[0].Start(workers, true);
  }
  // While one batch is written, the next is formatted.
  for (std::size_t now = 0; !batches[now].empty(); now ^= 1) {
    GroupBatch<Line>& next = batches[now ^ 1];
    next.Plan(lines);
    TaskThreads workers;
    next.Start(workers, false);
    batches[now].Write(output);
  }
}

// The line and the line end, `count` times: as many copies at once as the writer's buffer has
// room for, made in place.
void AppendCopies(FileWriter& output, std::string_view line, std::uint64_t count, std::string_view line_end) {
  const std::size_t record = line.size() + line_end.size();
  while (count > 0) {
    if (record > output.room_size()) {
      output.Append(line.data(), line.size());
      output.Append(line_end.data(), line_end.size());
      --count;
      continue;
    }
    const auto copies = static_cast<std::size_t>(std::min<std::uint64_t>(count, output.room_size() / record));
    output.Took(static_cast<std::size_t>(PutRecords(output.room(), line, copies, line_end) - output.room()));
    count -= copies;
  }
}

}  // namespace

void PutLinesLaidOut(std::span<const CountedLine> lines, RecordLayout layout, std::string_view line_end, char* at) {
  PutLaidOutLines(lines, layout, line_end, at);
}

void AppendLaidOut(FileWriter& output, LineLayout layout, std::string_view line, std::uint64_t count) {
  if (layout.records == RecordLayout::kEveryCopy) return AppendCopies(output, line, count, layout.line_end);
  if (layout.records == RecordLayout::kCounted) {
    char prefix[kMaxCountPrefix];
    output.Append(prefix, static_cast<std::size_t>(PutCountPrefix(prefix, count) - prefix));
  }
  AppendCopies(output, line, 1, layout.line_end);
}

void WriteSortedLines(std::span<const CountedLine> lines, LineLayout layout, std::size_t memory_budget,
                      ThreadCount threads, FileWriter& output) {
  WriteSorted(lines, layout, memory_budget, threads, output);
}

void WriteSortedLines(std::span<const HeldLine> lines, LineLayout layout, std::size_t memory_budget,
                      ThreadCount threads, FileWriter& output) {
  WriteSorted(lines, layout, memory_budget, threads, output);
}

}  // namespace morvak
