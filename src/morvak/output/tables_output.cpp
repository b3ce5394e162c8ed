#include "morvak/output/tables_output.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "morvak/common/counted_line.h"
#include "morvak/common/places_by_count.h"
#include "morvak/common/threads.h"
#include "morvak/counting/line_join.h"
#include "morvak/counting/radix_sort.h"
#include "morvak/common/page_array.h"
#include "morvak/output/count_order.h"
#include "morvak/output/line_output.h"
#include "morvak/output/merged_tables.h"

namespace morvak {
namespace {

// The counted lines of several tables are gathered into one array while it takes at most this
// share of the budget. Held lines are always gathered: their tables' arrays are joined, which
// takes no more memory.
constexpr std::size_t kGatheredShare = 8;

// Writes the first `size` held lines of `held`, sorted so that equal ones stand next to each
// other, joined as they are written; in order of count from an array of the distinct lines,
// made before `held` goes, as the counted lines hold the lines' bytes, not the held lines.
void WriteHeld(PageArray<HeldLine> held, std::size_t size, OutputShape shape, std::size_t memory_budget,
               ThreadCount threads, FileWriter& output) {
  const std::span<const HeldLine> sorted(held.get(), size);
  if (!shape.by_count) return WriteSortedLines(sorted, shape.layout, memory_budget, threads, output);
  const PageArray<CountedLine> joined(size, PageUse::kWrittenFirst);
  const std::size_t distinct = JoinHeldLines(sorted, joined.get(), threads);
  held = PageArray<HeldLine>();
  WriteByCount({joined.get(), distinct}, shape.layout, memory_budget, threads, output);
}

// The held lines of several tables without an index, sorted in one array and written. The
// tables' arrays are joined into it, their pages moved rather than copied to fresh ones.
void WriteGatheredHeld(std::span<LineTable* const> tables, OutputShape shape, std::size_t memory_budget,
                       ThreadCount threads, FileWriter& output) {
  std::vector<PageArray<HeldLine>> arrays;
  std::vector<std::size_t> sizes;
  for (LineTable* table : tables) {
    sizes.push_back(table->size());
    arrays.push_back(table->GiveUpHeldArray());
  }
  PageArray<HeldLine> joined = PageArray<HeldLine>::Joined(arrays, sizes);
  const std::size_t size = joined.size();
  RadixSortLines({joined.get(), size}, threads);
  WriteHeld(std::move(joined), size, shape, memory_budget, threads, output);
}

// The lines of several tables, sorted into one array and written. Lines that several tables
// hold stand next to each other, each with its table's count, and are joined when each
// distinct line is written once.
void WriteGathered(std::span<LineTable* const> tables, OutputShape shape, std::size_t memory_budget, ThreadCount threads,
                   FileWriter& output) {
  if (!tables[0]->indexed()) return WriteGatheredHeld(tables, shape, memory_budget, threads, output);
  // Each table gives up its lines on a thread of its own: that reaches every line's count.
  std::vector<std::span<CountedLine>> taken(tables.size());
  {
    TaskThreads tasks;
    for (std::size_t i = 0; i < tables.size(); ++i) tasks.Run([&, i] { taken[i] = tables[i]->TakeLines(); });
  }
  std::size_t total = 0;
  for (const auto& lines : taken) total += lines.size();
  // Its pages are first touched by the threads that fill it.
  const PageArray<CountedLine> sorted(total, PageUse::kWrittenFirst);
  RadixSortLinesInto(taken, sorted.get(), threads);
  std::span<CountedLine> lines(sorted.get(), total);
  if (shape.joined) lines = lines.first(JoinEqualNeighbours(lines, threads));
  if (shape.by_count) return WriteByCount(lines, shape.layout, memory_budget, threads, output);
  WriteSortedLines(lines, shape.layout, memory_budget, threads, output);
}

// The lines of one table.
void WriteTable(LineTable& table, OutputShape shape, std::size_t memory_budget, ThreadCount threads,
                FileWriter& output) {
  if (!table.indexed()) {
    const std::size_t size = table.SortedHeldLines(threads).size();
    return WriteHeld(table.GiveUpHeldArray(), size, shape, memory_budget, threads, output);
  }
  if (shape.by_count) return WriteByCount(table.SortedLines(threads), shape.layout, memory_budget, threads, output);
  WriteSortedLines(table.SortedLines(threads), shape.layout, memory_budget, threads, output);
}

}  // namespace

void WriteTables(std::span<LineTable* const> tables, OutputShape shape, std::size_t memory_budget, ThreadCount threads,
                 FileWriter& output) {
  if (tables.size() == 1) return WriteTable(*tables[0], shape, memory_budget, threads, output);
  std::size_t total = 0;
  for (const LineTable* table : tables) total += table->size();
  // All tables keep an index, or none does.
  if (shape.by_count || !tables[0]->indexed() || total * sizeof(CountedLine) <= memory_budget / kGatheredShare) {
    return WriteGathered(tables, shape, memory_budget, threads, output);
  }
  std::vector<std::span<const CountedLine>> sorted(tables.size());
  {
    TaskThreads tasks;
    for (std::size_t i = 0; i < tables.size(); ++i) tasks.Run([&, i] { sorted[i] = tables[i]->SortedLines(threads); });
  }
  WriteMergedTables(sorted, shape.layout, memory_budget, threads, output);
}

bool OrderByCountFits(std::span<LineTable* const> tables, std::size_t memory_budget) {
  std::size_t held = 0;
  std::size_t lines = 0;
  for (const LineTable* table : tables) {
    held += table->used_bytes();
    lines += table->size();
  }
  // Held lines are gathered into one array, when there are several tables, and then joined into
  // counted lines.
  const bool indexed = tables[0]->indexed();
  const std::size_t gathered = tables.size() > 1 ? (indexed ? sizeof(CountedLine) : sizeof(HeldLine)) : 0;
  const std::size_t per_line = kPlacesBytesPerLine + gathered + (indexed ? 0 : sizeof(CountedLine));
  return held + lines * per_line <= memory_budget;
}

}  // namespace morvak
