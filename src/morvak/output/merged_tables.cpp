#include "morvak/output/merged_tables.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/lines/byte_compare.h"
#include "morvak/common/threads.h"
#include "morvak/output/line_output.h"

namespace morvak {
namespace {

constexpr std::size_t kSmallestSegmentBytes = 64 * 1024;
constexpr std::size_t kLargestSegmentBytes = std::size_t{1} << 20;
// The buffers of both batches together take at most this share of the memory budget, as
// planned; a segment may take this many times its planned bytes before it goes out line by line.
constexpr std::size_t kBudgetShare = 16;
constexpr std::size_t kBufferGrowth = 4;
// Lines of the largest table looked at for the bytes a line takes in the output.
constexpr std::size_t kSampledLines = 1024;

CountedLine Counted(const CountedLine& line) { return line; }
CountedLine Counted(const HeldLine& line) { return {line.bytes(), line.length(), 1, 0}; }

template <typename Line>
using Table = std::span<const Line>;
// Each table's lines in one segment.
template <typename Line>
using Segment = std::vector<Table<Line>>;

// Whether line a comes before line b in unsigned byte order, a line that begins another
// first, given that they agree before byte `from`: eight bytes at a time, as numbers, without
// a call into the library.
bool BeforeFrom(const char* a, std::size_t a_length, const char* b, std::size_t b_length, std::size_t from) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  const std::size_t common = std::min(a_length, b_length);
  if (common >= from + kWord) {
    for (std::size_t at = from;; at += kWord) {
      // The last word ends where the shorter line does, over bytes already found equal.
      at = std::min(at, common - kWord);
      const std::uint64_t x = BigEndianWordAt(a + at);
      const std::uint64_t y = BigEndianWordAt(b + at);
      if (x != y) return x < y;
      if (at + kWord == common) break;
    }
  } else {
    for (std::size_t i = from; i < common; ++i) {
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
  }
  return a_length < b_length;
}

template <typename Line>
bool Before(const Line& a, const Line& b) {
  return BeforeFrom(BytesOf(a), LengthOf(a), BytesOf(b), LengthOf(b), 0);
}

template <typename Line>
std::size_t LargestTable(const std::vector<Table<Line>>& tables) {
  return static_cast<std::size_t>(std::max_element(tables.begin(), tables.end(), [](Table<Line> a, Table<Line> b) {
                                    return a.size() < b.size();
                                  }) - tables.begin());
}

// The bytes a line of the table takes in the layout, on average over a sample.
template <typename Line>
std::size_t RecordBytes(Table<Line> table, RecordLayout layout, std::string_view line_end) {
  const std::size_t step = std::max<std::size_t>(1, table.size() / kSampledLines);
  std::uint64_t bytes = 0;
  std::size_t lines = 0;
  for (std::size_t i = 0; i < table.size(); i += step, ++lines) {
    bytes += RecordsSize(layout, LengthOf(table[i]), CountOf(table[i]), line_end);
  }
  return lines == 0 ? 1 : std::max<std::size_t>(1, static_cast<std::size_t>(bytes / lines));
}

// Cuts the tables into segments of about `segment_lines` lines in all, at lines of the largest
// table: a segment holds the lines of each table from its first cut line on, up to the next.
template <typename Line>
std::vector<Segment<Line>> CutIntoSegments(const std::vector<Table<Line>>& tables, std::size_t segment_lines) {
  std::size_t total = 0;
  for (Table<Line> table : tables) total += table.size();
  if (total == 0) return {};
  const Table<Line> largest = tables[LargestTable(tables)];
  const std::size_t segments = std::clamp<std::size_t>(total / segment_lines, 1, largest.size());
  std::vector<Segment<Line>> cut;
  std::vector<std::size_t> begin(tables.size(), 0);
  for (std::size_t s = 1; s <= segments; ++s) {
    Segment<Line> segment;
    for (std::size_t t = 0; t < tables.size(); ++t) {
      std::size_t end = tables[t].size();
      if (s < segments) {
        const Line& bound = largest[largest.size() * s / segments];
        end = static_cast<std::size_t>(std::lower_bound(tables[t].begin() + static_cast<std::ptrdiff_t>(begin[t]),
                                                        tables[t].end(), bound, Before<Line>) -
                                       tables[t].begin());
      }
      segment.push_back(tables[t].subspan(begin[t], end - begin[t]));
      begin[t] = end;
    }
    cut.push_back(std::move(segment));
  }
  return cut;
}

bool SameAs(const CountedLine& a, const CountedLine& b) {
  return a.length == b.length && lines::SameBytes(a.bytes, b.bytes, a.length);
}
bool SameAs(const HeldLine& a, const HeldLine& b) { return SameLine(a, b); }

// Appends the line to the merged lines, or adds its count to the last one, `last`, when it is
// the same line.
template <typename Line>
void AppendJoined(const Line& line, const Line*& last, std::vector<CountedLine>& merged) {
  if (last != nullptr && SameAs(*last, line)) {
    merged.back().count += CountOf(line);
  } else {
    merged.push_back(Counted(line));
  }
  last = &line;
}

// A table's next line in a merge, with its first sixteen bytes as numbers, which settle most
// comparisons without a look at the line's bytes.
template <typename Line>
struct Head {
  std::uint64_t key[2];
  const Line* at;
  const Line* end;

  void LoadKey() {
    key[0] = KeyWordOf(BytesOf(*at), LengthOf(*at), 0);
    key[1] = KeyWordOf(BytesOf(*at), LengthOf(*at), sizeof(std::uint64_t));
  }
};

constexpr std::size_t kHeadKeyBytes = 2 * sizeof(std::uint64_t);

template <typename Line>
bool HeadBefore(const Head<Line>& a, const Head<Line>& b) {
  if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
  if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
  // Equal keys with a 0 byte are of equal lines, which end within them.
  return (a.key[1] & 0xFF) != 0 &&
         BeforeFrom(BytesOf(*a.at), LengthOf(*a.at), BytesOf(*b.at), LengthOf(*b.at), kHeadKeyBytes);
}

// The segment's lines in byte order, equal ones joined. The tables' next lines are kept in
// order, the first the smallest; a table moved on goes back to its place.
template <typename Line>
void Merge(const Segment<Line>& segment, std::vector<CountedLine>& merged) {
  std::vector<Head<Line>> heads;
  for (Table<Line> table : segment) {
    if (table.empty()) continue;
    heads.push_back({{0, 0}, table.data(), table.data() + table.size()});
    heads.back().LoadKey();
  }
  std::sort(heads.begin(), heads.end(), HeadBefore<Line>);
  merged.clear();
  // Room for them all at once: a vector that grew step by step would take fresh memory each time.
  std::size_t lines = 0;
  for (Table<Line> table : segment) lines += table.size();
  merged.reserve(lines);
  // Lines are compared by their bytes, which lie in no particular order: fetch them ahead.
  const Line* last = nullptr;
  while (heads.size() > 1) {
    Head<Line>& first = heads.front();
    AppendJoined(*first.at, last, merged);
    if (first.end - first.at > static_cast<std::ptrdiff_t>(kPrefetchDistance)) {
      __builtin_prefetch(BytesOf(first.at[kPrefetchDistance]));
    }
    if (++first.at == first.end) {
      heads.erase(heads.begin());
      continue;
    }
    first.LoadKey();
    for (std::size_t i = 1; i < heads.size() && HeadBefore(heads[i], heads[i - 1]); ++i) std::swap(heads[i], heads[i - 1]);
  }
  if (heads.empty()) return;
  // The last table alone.
  const Line* const rest = heads[0].at;
  const auto append = [rest, &last, &merged](std::size_t i) { AppendJoined(rest[i], last, merged); };
  const std::size_t left = static_cast<std::size_t>(heads[0].end - rest);
  WalkPrefetching(0, left, [rest](std::size_t i) { return BytesOf(rest[i]); }, append);
}

// Up to one segment per thread, each merged into lines and buffers kept from batch to batch.
template <typename Line>
class SegmentBatch {
 public:
  SegmentBatch(unsigned threads, RecordLayout layout, std::string_view line_end, std::size_t limit)
      : workers_(threads), layout_(layout), line_end_(line_end), limit_(limit) {}

  bool empty() const { return segments_.empty(); }

  // Takes the next segments off the front of `rest`.
  void Plan(std::span<const Segment<Line>>& rest) {
    const std::size_t taken = std::min(rest.size(), workers_.size());
    segments_ = rest.first(taken);
    rest = rest.subspan(taken);
  }

  // Merges and lays out the segments on a thread each, done when `threads` are joined; when
  // the sort may run one thread only, here and now.
  void Start(TaskThreads& threads) {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      if (workers_.size() == 1) {
        Make(i);
        continue;
      }
      threads.Run([this, i] { Make(i); });
    }
  }

  void Write(FileWriter& output) const {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      const Worker& worker = workers_[i];
      if (worker.buffered) {
        output.WriteThrough(worker.bytes.get(), worker.size);
        continue;
      }
      for (const CountedLine& line : worker.merged) AppendLaidOut(output, {layout_, line_end_}, line.text(), line.count);
    }
  }

 private:
  struct Worker {
    std::vector<CountedLine> merged;
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    bool buffered = false;
  };

  void Make(std::size_t i) {
    Worker& worker = workers_[i];
    Merge(segments_[i], worker.merged);
    std::uint64_t size = 0;
    for (const CountedLine& line : worker.merged) size += RecordsSize(layout_, line.length, line.count, line_end_);
    worker.buffered = size <= kBufferGrowth * limit_;
    if (!worker.buffered) return;
    worker.size = static_cast<std::size_t>(size);
    if (worker.size > worker.capacity) {
      worker.capacity = std::max(worker.size, limit_);
      worker.bytes.reset(new char[worker.capacity]);
    }
    PutLinesLaidOut(worker.merged, layout_, line_end_, worker.bytes.get());
  }

  std::vector<Worker> workers_;
  std::span<const Segment<Line>> segments_;
  RecordLayout layout_;
  std::string_view line_end_;
  std::size_t limit_;
};

template <typename Line>
void WriteMerged(const std::vector<Table<Line>>& tables, LineLayout line_layout, std::size_t memory_budget,
                 ThreadCount thread_count, FileWriter& output) {
  if (tables.empty()) return;
  const unsigned threads = thread_count.ForStage();
  const std::size_t limit =
      std::clamp(memory_budget / (kBudgetShare * 2 * threads), kSmallestSegmentBytes, kLargestSegmentBytes);
  const RecordLayout layout = line_layout.records;
  const std::string_view line_end = line_layout.line_end;
  const std::vector<Segment<Line>> segments = CutIntoSegments(
      tables, std::max<std::size_t>(1, limit / RecordBytes(tables[LargestTable(tables)], layout, line_end)));
  std::span<const Segment<Line>> rest(segments);
  SegmentBatch<Line> batches[2] = {SegmentBatch<Line>(threads, layout, line_end, limit),
                                   SegmentBatch<Line>(threads, layout, line_end, limit)};
  batches[0].Plan(rest);
  {
    TaskThreads workers;
    batches[0].Start(workers);
  }
  // While one batch is written, the next is made.
  for (std::size_t now = 0; !batches[now].empty(); now ^= 1) {
    SegmentBatch<Line>& next = batches[now ^ 1];
    next.Plan(rest);
    TaskThreads workers;
    next.Start(workers);
    batches[now].Write(output);
  }
}

}  // namespace

void WriteMergedTables(const std::vector<std::span<const CountedLine>>& tables, LineLayout layout,
                       std::size_t memory_budget, ThreadCount threads, FileWriter& output) {
  WriteMerged(tables, layout, memory_budget, threads, output);
}

void WriteMergedTables(const std::vector<std::span<const HeldLine>>& tables, LineLayout layout,
                       std::size_t memory_budget, ThreadCount threads, FileWriter& output) {
  WriteMerged(tables, layout, memory_budget, threads, output);
}

}  // namespace morvak
