#include "morvak/external_sort.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "base/platform/resource_limits.h"
#include "morvak/common/failure.h"
#include "morvak/common/memory_budget.h"
#include "morvak/common/threads.h"
#include "morvak/counting/line_batch.h"
#include "morvak/counting/line_hash.h"
#include "morvak/counting/line_join.h"
#include "morvak/counting/line_sort.h"
#include "morvak/counting/line_table.h"
#include "morvak/counting/page_array.h"
#include "morvak/output/count_order.h"
#include "morvak/output/line_output.h"
#include "morvak/output/merged_tables.h"
#include "morvak/planning/piece_bounds.h"
#include "morvak/planning/piece_plan.h"
#include "morvak/planning/piece_source.h"
#include "morvak/spills/spill_file.h"
#include "morvak/spills/spill_merge.h"

namespace morvak {
namespace {

constexpr std::size_t kSmallestSpillReadBuffer = 16 * 1024;
constexpr std::size_t kLargestSpillReadBuffer = std::size_t{1} << 20;
// Spills merged at once: more make each spill's reads smaller and each line's way through the
// heap longer.
constexpr std::size_t kMaxSpillsPerMerge = 128;
// Descriptors kept free of spill files: the standard three, the input, the output and the
// system's own (a terminal, a library), with room to spare.
constexpr std::size_t kKeptDescriptors = 16;
// A piece's table is never given less than this: each piece also holds its read block and,
// while it spills, its spill's write buffers, which must stay small beside its table, so that a
// small budget is kept as well as a large one.
constexpr std::size_t kSmallestPieceBudget = std::size_t{64} << 20;
// The lines of several tables are gathered into one array while it takes at most this share
// of the budget.
constexpr std::size_t kGatheredShare = 8;

using Spills = std::vector<Spill>;
using SpillFiles = std::vector<std::unique_ptr<SpillFile>>;

// Hands sorted distinct lines to `sink`. Their bytes lie in the order the lines were first
// met, not this one: fetch them ahead.
void AppendInOrder(std::span<const CountedLine> lines, LineSink& sink) {
  WalkPrefetching(
      0, lines.size(), [lines](std::size_t i) { return lines[i].bytes; },
      [lines, &sink](std::size_t i) { sink.AppendLine(lines[i].text(), lines[i].count); });
}

// The lines one piece has counted: those in its table, and the spills it wrote before, all in
// a spill file of its own, made at the first spill.
struct PieceCount {
  PieceCount(std::size_t memory_budget, Repeats repeats)
      : table(memory_budget, repeats), buffer_size(BufferSizeFor(memory_budget)) {}
  LineTable table;
  std::unique_ptr<SpillFile> spill_file;
  std::size_t buffer_size;  // of the input block and of a spill's writer
  Spills spills;
};

void SpillTable(PieceCount& count, const std::string& directory) {
  if (!count.spill_file) count.spill_file = std::make_unique<SpillFile>(directory);
  SpillWriter writer(*count.spill_file, count.buffer_size);
  AppendInOrder(count.table.SortedLines(), writer);
  count.spills.push_back(writer.Finish());
  count.table.Clear();
}

// `add(table)` adds a line to the table and says whether it was taken.
template <typename Add>
void AddOrSpill(PieceCount& count, const std::string& directory, Add add) {
  if (add(count.table)) return;
  SpillTable(count, directory);
  add(count.table);
}

void CountLines(lines::BlockSource& input, lines::LineFormat format, const std::string& spill_directory,
                PieceCount& count) {
  lines::LineReader reader(input, count.buffer_size, nullptr, format);
  LineBatch batch;
  std::string_view line;
  for (;;) {
    // A small table answers from cache and gains nothing from batches; a large one waits
    // for memory on most lines, and a batch lets it wait for many at once.
    if (count.table.fits_in_cache()) {
      if (!reader.ReadLine(line)) break;
      const auto add = [&](std::string_view whole) {
        AddOrSpill(count, spill_directory, [whole](LineTable& table) { return table.Add(whole); });
      };
      add(line);
      reader.ReadWholeLines(add);
      continue;
    }
    if (!batch.Fill(reader)) break;
    for (std::size_t i = 0; i < batch.size(); ++i) count.table.Prefetch(batch.key(i).hash);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      AddOrSpill(count, spill_directory, [&](LineTable& table) { return table.Add(batch.line(i), batch.key(i)); });
    }
  }
}

// Each piece may spill into a file of its own, so there are no more pieces than the limit on
// open files leaves room for.
std::size_t CountingThreads(const SortSettings& settings) {
  const std::optional<std::size_t> open_files = platform::OpenFilesLimit();
  const std::size_t spill_files = open_files && *open_files > kKeptDescriptors ? *open_files - kKeptDescriptors : 1;
  if (settings.counting_threads != 0) return std::min(settings.counting_threads, spill_files);
  const std::size_t threads = StageThreads();
  return std::max<std::size_t>(1, std::min({threads, settings.memory_budget / kSmallestPieceBudget, spill_files}));
}

// Where to cut the file into pieces (nothing: it is counted in one table), how many distinct
// lines each table is expected to hold (0: not known) and the bytes of each.
struct CountPlan {
  std::vector<std::uint64_t> bounds;
  std::size_t lines_per_table = 0;
  std::size_t line_size = 0;
  Repeats repeats = Repeats::kOften;
};

// Counts the pieces between the plan's bounds on a thread each, in tables that start at the
// size the plan expects. The data ends at the first Ctrl-Z, so the pieces after the first
// that holds one are dropped, and so is a failure of theirs: the lines and failures that
// remain are those of one reader going through the whole file.
std::vector<std::unique_ptr<PieceCount>> CountPieces(const InputFile& input, const CountPlan& plan,
                                                     const SortSettings& settings, Progress& progress) {
  const std::vector<std::uint64_t>& bounds = plan.bounds;
  const std::size_t pieces = bounds.size() - 1;
  SharedProgress shared(progress);
  std::vector<std::unique_ptr<PieceCount>> counts;
  std::vector<std::unique_ptr<PieceSource>> sources;
  for (std::size_t i = 0; i < pieces; ++i) {
    counts.push_back(std::make_unique<PieceCount>(settings.memory_budget / pieces, plan.repeats));
    sources.push_back(std::make_unique<PieceSource>(input, bounds[i], bounds[i + 1], shared));
  }
  std::vector<std::exception_ptr> failures(pieces);
  {
    TaskThreads threads;
    for (std::size_t i = 0; i < pieces; ++i) {
      threads.Run([&, i] {
        try {
          counts[i]->table.Reserve(plan.lines_per_table, plan.line_size);
          CountLines(*sources[i], input.line_format(), settings.spill_directory, *counts[i]);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
    }
  }
  std::size_t kept = 0;
  while (kept < pieces && !sources[kept++]->held_end_of_data()) {
  }
  for (std::size_t i = 0; i < kept; ++i) {
    if (failures[i]) std::rethrow_exception(failures[i]);
  }
  counts.resize(kept);
  return counts;
}

// The lines of several tables, none spilled, sorted into one array and written. Lines that
// several tables hold stand next to each other, each with its table's count, and are joined
// when each distinct line is written once.
void WriteGathered(std::span<const std::unique_ptr<PieceCount>> counts, OutputMode mode, std::size_t memory_budget,
                   FileWriter& output) {
  // Each table gives up its lines on a thread of its own: that reaches every line's count.
  std::vector<std::span<CountedLine>> taken(counts.size());
  {
    TaskThreads threads;
    for (std::size_t i = 0; i < counts.size(); ++i) threads.Run([&, i] { taken[i] = counts[i]->table.TakeLines(); });
  }
  std::size_t total = 0;
  for (const auto& lines : taken) total += lines.size();
  // Its pages are first touched by the threads that fill it.
  const PageArray<CountedLine> sorted(total, PageUse::kWrittenFirst);
  // Tables without an index hold every line counted once.
  const bool none_indexed = std::none_of(counts.begin(), counts.end(), [](const auto& count) { return count->table.indexed(); });
  SortLinesInto(taken, sorted.get(), none_indexed ? Counts::kAllOne : Counts::kAny);
  std::span<CountedLine> lines(sorted.get(), total);
  if (mode != OutputMode::kEveryLine) lines = lines.first(JoinEqualNeighbours(lines));
  if (mode == OutputMode::kByCount) return WriteByCount(lines, memory_budget, output);
  WriteSortedLines(lines, LayoutOf(mode), memory_budget, output);
}

// The lines of several tables, none spilled. While an array of every line takes a small
// share of the budget, they are gathered into one and sorted there at once, on every thread;
// beyond, each table is sorted in place, on a thread of its own, and the sorted tables are
// merged as they are written, which takes no memory beside theirs. The order by count needs
// every line at once, and is always gathered.
void WriteTables(std::span<const std::unique_ptr<PieceCount>> counts, OutputMode mode, std::size_t memory_budget,
                 FileWriter& output) {
  std::size_t total = 0;
  for (const auto& count : counts) total += count->table.size();
  if (mode == OutputMode::kByCount || total * sizeof(CountedLine) <= memory_budget / kGatheredShare) {
    return WriteGathered(counts, mode, memory_budget, output);
  }
  std::vector<std::span<const CountedLine>> sorted(counts.size());
  {
    TaskThreads threads;
    for (std::size_t i = 0; i < counts.size(); ++i) threads.Run([&, i] { sorted[i] = counts[i]->table.SortedLines(); });
  }
  WriteMergedTables(sorted, LayoutOf(mode), memory_budget, output);
}

// The lines of one table, none spilled.
void WriteTable(LineTable& table, OutputMode mode, std::size_t memory_budget, FileWriter& output) {
  if (mode == OutputMode::kByCount) return WriteByCount(table.SortedLines(), memory_budget, output);
  WriteSortedLines(table.SortedLines(), LayoutOf(mode), memory_budget, output);
}

using MergeOrder = void (*)(std::span<SpillReader* const>, LineSink&);

void MergeGroup(Spills::iterator first, Spills::iterator last, std::size_t memory_budget, Progress& progress,
                MergeOrder merge, LineSink& sink) {
  const auto count = static_cast<std::size_t>(last - first);
  const std::size_t buffer_size =
      std::clamp(memory_budget / (count + 1), kSmallestSpillReadBuffer, kLargestSpillReadBuffer);
  std::vector<SpillReader> readers;
  readers.reserve(count);
  std::vector<SpillReader*> pointers;
  std::uint64_t spill_bytes = 0;
  for (auto spill = first; spill != last; ++spill) spill_bytes += spill->size;
  progress.StartMerge(spill_bytes);
  for (auto spill = first; spill != last; ++spill) {
    readers.emplace_back(*spill, buffer_size, progress);
    pointers.push_back(&readers.back());
  }
  merge(pointers, sink);
}

// The two spill files that passes of merges alternate between: the first counting piece's,
// and one made when first needed. A pass reads the spills in one and writes what it merges to
// the other, which the pass before emptied, so that each file holds about the input at most.
class MergeFiles {
 public:
  explicit MergeFiles(SpillFile& first) : first_(first) {}

  // The first of the two that holds none of `spills`; the second when both hold some.
  SpillFile& Without(const Spills& spills) {
    const auto holds = [&spills](const SpillFile* file) {
      return std::any_of(spills.begin(), spills.end(), [file](const Spill& spill) { return spill.file == file; });
    };
    if (!holds(&first_)) return first_;
    if (!second_) second_ = std::make_unique<SpillFile>(first_.directory());
    return *second_;
  }

 private:
  SpillFile& first_;
  std::unique_ptr<SpillFile> second_;
};

std::size_t FanIn(std::size_t memory_budget) {
  return std::clamp(memory_budget / kSmallestSpillReadBuffer - 1, std::size_t{2}, kMaxSpillsPerMerge);
}

// Merges the spills from `first` to `last` into one spill in `into` and gives their space back.
Spill MergeInto(SpillFile& into, Spills::iterator first, Spills::iterator last, std::size_t memory_budget,
                Progress& progress, MergeOrder merge) {
  SpillWriter writer(into, BufferSizeFor(memory_budget));
  MergeGroup(first, last, memory_budget, progress, merge, writer);
  const Spill merged = writer.Finish();
  for (auto spill = first; spill != last; ++spill) spill->file->Release(*spill);
  return merged;
}

// How the last pass ends: having merged as few spills as it can, or having merged every
// spill, so that all lie in one file and the other is free for what the last merge writes.
enum class LastPass { kFewest, kEvery };

// Merges the spills in passes until one merge can read them all. A pass merges groups of about
// equal number; the last, unless it must merge every spill, only as many groups as bring the
// spills down to that.
void MergeInPasses(Spills& spills, MergeFiles& files, std::size_t memory_budget, Progress& progress, MergeOrder merge,
                   LastPass last_pass) {
  const std::size_t fan_in = FanIn(memory_budget);
  while (spills.size() > fan_in) {
    SpillFile& into = files.Without(spills);
    const std::size_t groups = (spills.size() + fan_in - 1) / fan_in;
    // Each group of fan_in spills merged leaves fan_in - 1 fewer.
    const std::size_t enough = (spills.size() - fan_in + fan_in - 2) / (fan_in - 1);
    if (last_pass == LastPass::kFewest && enough < groups) {
      const auto end = spills.begin() + static_cast<std::ptrdiff_t>(enough * fan_in);
      Spills merged;
      for (auto first = spills.begin(); first != end; first += static_cast<std::ptrdiff_t>(fan_in)) {
        merged.push_back(MergeInto(into, first, first + static_cast<std::ptrdiff_t>(fan_in), memory_budget, progress, merge));
      }
      spills.erase(spills.begin(), end);
      spills.insert(spills.end(), merged.begin(), merged.end());
      return;
    }
    Spills merged;
    for (std::size_t group = 0, first = 0; group < groups; ++group) {
      const std::size_t last = (group + 1) * spills.size() / groups;
      merged.push_back(MergeInto(into, spills.begin() + static_cast<std::ptrdiff_t>(first),
                                 spills.begin() + static_cast<std::ptrdiff_t>(last), memory_budget, progress, merge));
      first = last;
    }
    spills = std::move(merged);
  }
}

// Merges the spills into `sink` within `memory_budget`, in passes first when there are more
// than one merge can read.
void MergeAll(Spills& spills, MergeFiles& files, std::size_t memory_budget, Progress& progress, MergeOrder merge,
              LineSink& sink) {
  MergeInPasses(spills, files, memory_budget, progress, merge, LastPass::kFewest);
  MergeGroup(spills.begin(), spills.end(), memory_budget, progress, merge, sink);
}

// The merged lines gathered by count, half the budget for the merge and half for holding
// them; when they do not fit, the spills ordered by count that hold them, written to the merge
// file that the lines merged are not in, are merged in turn.
void MergeByCount(Spills& spills, MergeFiles& files, std::size_t memory_budget, FileWriter& output,
                  Progress& progress) {
  const std::size_t half = memory_budget / 2;
  MergeInPasses(spills, files, half, progress, MergeSpills, LastPass::kEvery);
  CountSpills by_count(half, files.Without(spills));
  MergeGroup(spills.begin(), spills.end(), half, progress, MergeSpills, by_count);
  for (const Spill& spill : spills) spill.file->Release(spill);
  if (!by_count.spilled()) return WriteByCount(by_count.held(), memory_budget, output);
  Spills count_spills = by_count.TakeSpills();
  LaidOutLines sink(output, RecordLayout::kCounted);
  MergeAll(count_spills, files, memory_budget, progress, MergeSpillsByCount, sink);
}

// Whether the tables' lines, gathered into one array when there are several, and the places
// that order them by count fit the budget beside the tables.
bool OrderByCountFits(std::span<const std::unique_ptr<PieceCount>> counts, std::size_t memory_budget) {
  std::size_t held = 0;
  std::size_t lines = 0;
  for (const auto& count : counts) {
    held += count->table.used_bytes();
    lines += count->table.size();
  }
  const std::size_t per_line = kPlacesBytesPerLine + (counts.size() > 1 ? sizeof(CountedLine) : 0);
  return held + lines * per_line <= memory_budget;
}

// Writes what the pieces counted: straight from memory when none spilled, else every
// table is spilled too, and given up so that the merge has the memory, and the spills are merged.
void WriteCounted(std::vector<std::unique_ptr<PieceCount>>& counts, const SortSettings& settings, FileWriter& output,
                  Progress& progress) {
  // Lines that could be ordered by count only past the budget are spilled and merged, as if
  // they had not fitted their tables.
  const bool spilled =
      std::any_of(counts.begin(), counts.end(), [](const auto& count) { return !count->spills.empty(); }) ||
      (settings.mode == OutputMode::kByCount && !OrderByCountFits(counts, settings.memory_budget));
  if (!spilled) {
    if (counts.size() == 1) {
      WriteTable(counts[0]->table, settings.mode, settings.memory_budget, output);
    } else {
      WriteTables(counts, settings.mode, settings.memory_budget, output);
    }
    return;
  }
  Spills spills;
  SpillFiles files;
  for (const auto& count : counts) {
    if (!count->table.empty()) SpillTable(*count, settings.spill_directory);
    spills.insert(spills.end(), count->spills.begin(), count->spills.end());
    if (count->spill_file) files.push_back(std::move(count->spill_file));
  }
  counts.clear();
  // Tables that hold no line spill nothing: there is nothing to write.
  if (files.empty()) return;
  MergeFiles merge_files(*files.front());
  if (settings.mode == OutputMode::kByCount) return MergeByCount(spills, merge_files, settings.memory_budget, output, progress);
  LaidOutLines sink(output, LayoutOf(settings.mode));
  MergeAll(spills, merge_files, settings.memory_budget, progress, MergeSpills, sink);
}

// The plan for counting the file: in pieces when that pays. The plan looks at places past a
// Ctrl-Z too, which one reader never reads: a failing read there only means the file is
// counted by one reader, which then reports what it meets.
CountPlan PlanCount(const InputFile& input, std::uint64_t size, std::size_t pieces, const SortSettings& settings) {
  try {
    std::vector<std::uint64_t> bounds = PieceBounds(input, size, pieces);
    if (bounds.size() <= 2) return {};
    if (settings.counting_threads != 0) return {std::move(bounds)};
    const PiecesOutlook outlook = LookAtPieces(input, bounds, settings.memory_budget);
    if (outlook.count_in_pieces) {
      return {std::move(bounds), outlook.lines_per_piece, outlook.line_size, outlook.repeats_in_piece};
    }
    return {{}, outlook.lines_in_file, outlook.line_size, outlook.repeats_in_file};
  } catch (const Failure&) {
  }
  return {};
}

}  // namespace

void SortInto(InputFile& input, const SortSettings& settings, FileWriter& output, Progress& progress) {
  const std::optional<std::uint64_t> size = input.size();
  // The processors and the limit on open files are asked only for an input of several pieces.
  std::size_t pieces = 1;
  if (size && *size / settings.smallest_piece > 1) {
    pieces = static_cast<std::size_t>(std::min<std::uint64_t>(CountingThreads(settings), *size / settings.smallest_piece));
  }
  CountPlan plan = pieces > 1 ? PlanCount(input, *size, pieces, settings) : CountPlan{};
  if (settings.repeats) plan.repeats = *settings.repeats;
  std::vector<std::unique_ptr<PieceCount>> counts;
  if (!plan.bounds.empty()) {
    counts = CountPieces(input, plan, settings, progress);
  } else {
    counts.push_back(std::make_unique<PieceCount>(settings.memory_budget, plan.repeats));
    counts[0]->table.Reserve(plan.lines_per_table, plan.line_size);
    CountLines(input, input.line_format(), settings.spill_directory, *counts[0]);
  }
  WriteCounted(counts, settings, output, progress);
}

}  // namespace morvak
