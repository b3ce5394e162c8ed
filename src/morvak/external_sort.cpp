#include "morvak/external_sort.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "morvak/line_batch.h"
#include "morvak/line_hash.h"
#include "morvak/line_table.h"
#include "morvak/run_file.h"
#include "morvak/run_merge.h"

namespace talverin::morvak {
namespace {

constexpr std::size_t kInputBlockSize = std::size_t{1} << 20;
constexpr std::size_t kRunWriteBufferSize = std::size_t{1} << 20;
constexpr std::size_t kSmallestRunReadBuffer = 16 * 1024;
constexpr std::size_t kLargestRunReadBuffer = std::size_t{1} << 20;
// Each run being merged holds a descriptor; this keeps well inside the usual limit.
constexpr std::size_t kMaxRunsPerMerge = 128;
constexpr std::size_t kLinePrefetchDistance = 16;

using Runs = std::vector<std::unique_ptr<RunFile>>;

class LinesOut final : public LineSink {
 public:
  explicit LinesOut(FileWriter& writer) : writer_(writer) {}
  void Take(std::string_view line, std::uint64_t count) override { writer_.AppendLine(line, count); }

 private:
  FileWriter& writer_;
};

// Hands the table's lines to `sink` in byte order. Their bytes lie in the order the lines
// were first met, not this one: fetch them ahead.
void TakeSorted(LineTable& table, LineSink& sink) {
  const std::span<const CountedLine> lines = table.SortedLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i + kLinePrefetchDistance < lines.size()) __builtin_prefetch(lines[i + kLinePrefetchDistance].bytes);
    sink.Take(lines[i].text(), lines[i].count);
  }
}

void Spill(LineTable& table, const std::string& directory, Runs& runs) {
  runs.push_back(std::make_unique<RunFile>(directory));
  RunWriter writer(*runs.back(), kRunWriteBufferSize);
  TakeSorted(table, writer);
  writer.Finish();
  table.Clear();
}

void AddOrSpill(LineTable& table, std::string_view line, const LineKey& key, const SortSettings& settings, Runs& runs) {
  if (table.Add(line, key)) return;
  Spill(table, settings.run_directory, runs);
  table.Add(line, key);
}

// Counts the input's lines. Returns the runs spilled; when there are none, the whole input
// has been written to `output` already.
Runs CountLines(BlockSource& input, const SortSettings& settings, FileWriter& output) {
  Runs runs;
  LineTable table(settings.memory_budget);
  LineReader reader(input, kInputBlockSize);
  LineBatch batch;
  std::string_view line;
  for (;;) {
    // A small table answers from cache and gains nothing from batches; a large one waits
    // for memory on most lines, and a batch lets it wait for many at once.
    if (table.fits_in_cache()) {
      if (!reader.ReadLine(line)) break;
      AddOrSpill(table, line, KeyOf(line.data(), line.size()), settings, runs);
      continue;
    }
    if (!batch.Fill(reader)) break;
    for (std::size_t i = 0; i < batch.size(); ++i) table.Prefetch(batch.key(i).hash);
    for (std::size_t i = 0; i < batch.size(); ++i) AddOrSpill(table, batch.line(i), batch.key(i), settings, runs);
  }
  if (runs.empty()) {
    LinesOut sink(output);
    TakeSorted(table, sink);
  } else if (!table.empty()) {
    Spill(table, settings.run_directory, runs);
  }
  return runs;
}

void MergeGroup(Runs::iterator first, Runs::iterator last, std::size_t memory_budget, Progress& progress,
                LineSink& sink) {
  const auto count = static_cast<std::size_t>(last - first);
  const std::size_t buffer_size =
      std::clamp(memory_budget / (count + 1), kSmallestRunReadBuffer, kLargestRunReadBuffer);
  std::vector<RunReader> readers;
  readers.reserve(count);
  std::vector<RunReader*> pointers;
  std::uint64_t run_bytes = 0;
  for (auto run = first; run != last; ++run) run_bytes += (*run)->size();
  progress.StartMerge(run_bytes);
  for (auto run = first; run != last; ++run) {
    readers.emplace_back(**run, buffer_size, progress);
    pointers.push_back(&readers.back());
  }
  MergeRuns(pointers, sink);
}

void MergeAll(Runs& runs, const SortSettings& settings, FileWriter& output, Progress& progress) {
  const std::size_t fan_in = std::clamp(settings.memory_budget / kSmallestRunReadBuffer - 1, std::size_t{2}, kMaxRunsPerMerge);
  while (runs.size() > fan_in) {
    auto merged = std::make_unique<RunFile>(settings.run_directory);
    RunWriter writer(*merged, kRunWriteBufferSize);
    MergeGroup(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(fan_in), settings.memory_budget, progress, writer);
    writer.Finish();
    runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(fan_in));
    runs.push_back(std::move(merged));
  }
  LinesOut sink(output);
  MergeGroup(runs.begin(), runs.end(), settings.memory_budget, progress, sink);
}

}  // namespace

void SortInto(BlockSource& input, const SortSettings& settings, FileWriter& output, Progress& progress) {
  Runs runs = CountLines(input, settings, output);
  if (!runs.empty()) MergeAll(runs, settings, output, progress);
}

}  // namespace talverin::morvak
