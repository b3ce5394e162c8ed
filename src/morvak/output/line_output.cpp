#include "morvak/output/line_output.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "morvak/common/line_records.h"
#include "morvak/common/threads.h"

namespace morvak {
namespace {

constexpr std::size_t kSmallestStretch = 64 * 1024;
constexpr std::size_t kLargestStretch = std::size_t{1} << 20;
// The buffers of both rounds together take at most this share of the memory budget.
constexpr std::size_t kBudgetShare = 16;

// Lines whose records are made into a buffer, or one line whose records would not fit one
// and go to the output as they are.
struct Stretch {
  std::span<const CountedLine> lines;
  std::size_t bytes;
  bool buffered;
};

// The stretch at the start of `rest`: as many lines as fit `limit` bytes.
Stretch NextStretch(std::span<const CountedLine> rest, RecordLayout layout, std::size_t limit) {
  const auto records = [layout](const CountedLine& line) { return RecordsSize(layout, line.length, line.count); };
  const std::uint64_t first = records(rest[0]);
  if (first > limit) return {rest.first(1), 0, false};
  std::size_t bytes = static_cast<std::size_t>(first);
  std::size_t size = 1;
  for (; size < rest.size() && bytes + records(rest[size]) <= limit; ++size) {
    bytes += static_cast<std::size_t>(records(rest[size]));
  }
  return {rest.first(size), bytes, true};
}

// The lines' bytes lie in no particular order: fetch them ahead.
template <RecordLayout kLayout>
void MakeLaidOut(std::span<const CountedLine> lines, char* at) {
  WalkPrefetching(
      0, lines.size(), [lines](std::size_t i) { return lines[i].bytes; },
      [lines, &at](std::size_t i) { at = PutLaidOut<kLayout>(at, lines[i].text(), lines[i].count); });
}

void Make(const Stretch& stretch, RecordLayout layout, char* at) {
  switch (layout) {
    case RecordLayout::kEveryCopy: return MakeLaidOut<RecordLayout::kEveryCopy>(stretch.lines, at);
    case RecordLayout::kOnce: return MakeLaidOut<RecordLayout::kOnce>(stretch.lines, at);
    case RecordLayout::kCounted: return MakeLaidOut<RecordLayout::kCounted>(stretch.lines, at);
  }
}

// Up to one stretch per thread, each with a buffer of `limit` bytes kept from round to round.
class Round {
 public:
  Round(unsigned threads, RecordLayout layout, std::size_t limit) : buffers_(threads), layout_(layout), limit_(limit) {}

  bool empty() const { return stretches_.empty(); }

  // Takes the next stretches off the front of `rest`.
  void Plan(std::span<const CountedLine>& rest) {
    stretches_.clear();
    while (!rest.empty() && stretches_.size() < buffers_.size()) {
      stretches_.push_back(NextStretch(rest, layout_, limit_));
      rest = rest.subspan(stretches_.back().lines.size());
    }
  }

  // Makes the buffered stretches on a thread each, done when `workers` are joined; when the
  // sort may run one thread only, here and now.
  void Start(std::vector<std::jthread>& workers) {
    for (std::size_t i = 0; i < stretches_.size(); ++i) {
      if (!stretches_[i].buffered) continue;
      if (buffers_[i] == nullptr) buffers_[i].reset(new char[limit_]);
      if (buffers_.size() == 1) {
        Make(stretches_[i], layout_, buffers_[i].get());
        continue;
      }
      workers.emplace_back([this, i] { Make(stretches_[i], layout_, buffers_[i].get()); });
    }
  }

  void Write(FileWriter& output) const {
    for (std::size_t i = 0; i < stretches_.size(); ++i) {
      const Stretch& stretch = stretches_[i];
      if (stretch.buffered) {
        output.WriteThrough(buffers_[i].get(), stretch.bytes);
      } else {
        AppendLaidOut(output, layout_, stretch.lines[0].text(), stretch.lines[0].count);
      }
    }
  }

 private:
  std::vector<Stretch> stretches_;
  std::vector<std::unique_ptr<char[]>> buffers_;
  RecordLayout layout_;
  std::size_t limit_;
};

}  // namespace

void AppendLaidOut(FileWriter& output, RecordLayout layout, std::string_view line, std::uint64_t count) {
  if (layout == RecordLayout::kEveryCopy) return output.AppendLine(line, count);
  if (layout == RecordLayout::kCounted) {
    char prefix[kMaxCountPrefix];
    output.Append(prefix, static_cast<std::size_t>(PutCountPrefix(prefix, count) - prefix));
  }
  output.AppendLine(line, 1);
}

void WriteSortedLines(std::span<const CountedLine> lines, RecordLayout layout, std::size_t memory_budget,
                      FileWriter& output) {
  const unsigned threads = StageThreads();
  const std::size_t limit = std::clamp(memory_budget / (kBudgetShare * 2 * threads), kSmallestStretch, kLargestStretch);
  Round rounds[2] = {Round(threads, layout, limit), Round(threads, layout, limit)};
  rounds[0].Plan(lines);
  {
    std::vector<std::jthread> workers;
    rounds[0].Start(workers);
  }
  // While one round is written, the next is made.
  for (std::size_t now = 0; !rounds[now].empty(); now ^= 1) {
    Round& next = rounds[now ^ 1];
    next.Plan(lines);
    std::vector<std::jthread> workers;
    next.Start(workers);
    rounds[now].Write(output);
  }
}

}  // namespace morvak
