#include "morvak/bounded_sort.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "morvak/common/memory_budget.h"
#include "morvak/counting/held_line.h"
#include "morvak/counting/piece_count.h"
#include "morvak/exit_status.h"
#include "morvak/output/spills_output.h"
#include "morvak/output/tables_output.h"
#include "morvak/planning/count_plan.h"
#include "morvak/planning/piece_source.h"
#include "morvak/spills/merge_passes.h"

namespace morvak {
namespace {

using PieceCounts = std::vector<std::unique_ptr<PieceCount>>;

// A file of the CR format whose lines seldom repeat is mapped when it fits the budget, for its
// tables to keep the places of its lines rather than copies: no fresh memory and no copy for
// their bytes. Where lines repeat often, tables with an index over the mapping would keep far
// more of the file's pages than their distinct lines' bytes, and are slower.
void MapWhenItPays(InputFile& input, const CountPlan& plan, const SortSettings& settings) {
  if (plan.repeats != Repeats::kSeldom || input.line_format() != lines::LineFormat::kCarriageReturn) return;
  const std::optional<std::uint64_t> size = input.size();
  if (!size || *size == 0 || *size > settings.memory_budget) return;
  input.MapReadOnly(*size, kExitFailure);
  const std::string_view mapped = input.mapped();
  // A held line keeps the address of its bytes in kAddressBits bits.
  if (!mapped.empty() && !AddressFits(mapped.data() + mapped.size())) input.Unmap();
}

// The mapped bytes of [begin, end) of the file; empty when the file is not mapped.
std::string_view MappedPiece(const InputFile& input, std::uint64_t begin, std::uint64_t end) {
  const std::string_view mapped = input.mapped();
  if (mapped.empty() || end > mapped.size()) return {};
  return mapped.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::size_t LargestBlock(const SortSettings& settings) {
  return settings.block_size != 0 ? settings.block_size : BufferSizeFor(settings.memory_budget);
}

// Counts the pieces between the plan's bounds on a thread each. The data ends at the first
// Ctrl-Z, so the pieces after the first that holds one are dropped, and so is a failure of
// theirs: the lines and failures that remain are those of one reader going through the whole
// file.
PieceCounts CountPieces(const InputFile& input, const CountPlan& plan, const SortSettings& settings,
                        Progress& progress) {
  const std::size_t pieces = plan.bounds.size() - 1;
  SharedProgress shared(progress);
  PieceCounts counts;
  std::vector<std::unique_ptr<PieceSource>> sources;
  std::vector<lines::BlockSource*> blocks;
  for (std::size_t i = 0; i < pieces; ++i) {
    counts.push_back(std::make_unique<PieceCount>(settings.memory_budget / pieces, plan.repeats, settings.threads,
                                                  LargestBlock(settings)));
    counts.back()->mapped = MappedPiece(input, plan.bounds[i], plan.bounds[i + 1]);
    sources.push_back(std::make_unique<PieceSource>(input, plan.bounds[i], plan.bounds[i + 1], shared));
    blocks.push_back(sources.back().get());
  }
  const std::vector<std::exception_ptr> failures = CountOnThreads(
      blocks, counts, {plan.lines_per_table, plan.line_size}, input.line_format(), settings.spill_directory);
  std::size_t kept = 0;
  while (kept < pieces && !sources[kept++]->held_end_of_data()) {
  }
  for (std::size_t i = 0; i < kept; ++i) {
    if (failures[i]) std::rethrow_exception(failures[i]);
  }
  counts.resize(kept);
  return counts;
}

// Writes what the pieces counted: straight from memory when none spilled, else every table is
// spilled too and the spills are merged. Lines that could be ordered by count only past the
// budget are spilled and merged, as if they had not fitted their tables.
void WriteCounted(PieceCounts& counts, const SortSettings& settings, FileWriter& output, Progress& progress) {
  std::vector<LineTable*> tables;
  for (const auto& count : counts) tables.push_back(&count->table);
  const bool spilled =
      std::any_of(counts.begin(), counts.end(), [](const auto& count) { return !count->spills.empty(); }) ||
      (settings.shape.by_count && !OrderByCountFits(tables, settings.memory_budget));
  if (!spilled) return WriteTables(tables, settings.shape, settings.memory_budget, settings.threads, output);
  CountedSpills all = SpillEveryPiece(counts, settings.spill_directory);
  // Tables that hold no line spill nothing: there is nothing to write.
  if (all.files.empty()) return;
  MergeFiles merge_files(*all.files.front());
  WriteSpills(all.spills, merge_files, settings.shape, settings.memory_budget, settings.threads, output, progress);
}

}  // namespace

void SortInBoundedMemory(InputFile& input, const SortSettings& settings, FileWriter& output, Progress& progress) {
  const SortSettings::ForTests& for_tests = settings.for_tests;
  CountPlan plan =
      PlanCount(input, settings.memory_budget, settings.threads, for_tests.smallest_piece, for_tests.counting_threads);
  if (for_tests.repeats) plan.repeats = *for_tests.repeats;
  MapWhenItPays(input, plan, settings);
  PieceCounts counts;
  if (!plan.bounds.empty()) {
    counts = CountPieces(input, plan, settings, progress);
  } else {
    counts.push_back(std::make_unique<PieceCount>(settings.memory_budget, plan.repeats, settings.threads, LargestBlock(settings)));
    counts[0]->table.Reserve(plan.lines_per_table, plan.line_size);
    counts[0]->mapped = input.mapped();
    CountLines(input, input.line_format(), settings.spill_directory, *counts[0]);
  }
  WriteCounted(counts, settings, output, progress);
}

}  // namespace morvak
