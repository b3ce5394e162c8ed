#include "morvak/counting/piece_count.h"

#include <algorithm>
#include <string_view>

#include "base/platform/mapped_file.h"
#include "morvak/common/counted_line.h"
#include "morvak/common/memory_budget.h"
#include "morvak/common/threads.h"
#include "morvak/counting/line_batch.h"
#include "morvak/counting/line_hash.h"
#include "morvak/counting/line_join.h"

namespace morvak {
namespace {

// Hands sorted distinct lines to `sink`. Their bytes lie in the order the lines were first
// met, not this one: fetch them ahead.
void AppendInOrder(std::span<const CountedLine> lines, LineSink& sink) {
  WalkPrefetching(
      0, lines.size(), [lines](std::size_t i) { return lines[i].bytes; },
      [lines, &sink](std::size_t i) { sink.AppendLine(lines[i].text(), lines[i].count); });
}

// `add(table)` adds a line to the table and says whether it was taken.
template <typename Add>
void AddOrSpill(PieceCount& count, const std::string& directory, Add add) {
  if (add(count.table)) return;
  SpillTable(count, directory);
  add(count.table);
}

static_assert(lines::LineReader::kScanPadding >= kKeyReadPastEnd);

// Where `line`, just read, lies in the mapped piece, for a table without an index to hold it
// there: nullptr unless it was cut whole from the reader's block, inside the mapping, and
// fits a held line's length field.
const char* PlaceInMapping(const PieceCount& count, const lines::LineReader& reader, std::string_view line) {
  if (count.mapped.empty() || count.table.indexed() || StoresLength(line.size())) return nullptr;
  const std::uint64_t offset = reader.OffsetOf(line);
  if (offset == lines::LineReader::kNotInBlock || offset > count.mapped.size() ||
      line.size() > count.mapped.size() - offset) {
    return nullptr;
  }
  return count.mapped.data() + offset;
}

// The mapped pages of the lines the table held in place, once they are written elsewhere.
void ReleaseHeldInPlace(PieceCount& count) {
  if (count.held_in_place_to <= count.released_to) return;
  platform::ReleaseMappedPages(count.mapped.data() + count.released_to, count.held_in_place_to - count.released_to);
  count.released_to = count.held_in_place_to;
}

}  // namespace

PieceCount::PieceCount(std::size_t memory_budget, Repeats repeats, ThreadCount threads, std::size_t largest_block)
    : table(memory_budget, repeats),
      threads(threads),
      buffer_size(std::min(BufferSizeFor(memory_budget), largest_block)) {}

void SpillTable(PieceCount& count, const std::string& directory) {
  if (!count.spill_file) count.spill_file = std::make_unique<SpillFile>(directory);
  SpillWriter writer(*count.spill_file, count.buffer_size, count.threads);
  if (count.table.indexed()) {
    AppendInOrder(count.table.SortedLines(count.threads), writer);
  } else {
    ForEachJoined(count.table.SortedHeldLines(count.threads),
                  [&writer](std::string_view line, std::uint64_t times) { writer.AppendLine(line, times); });
  }
  count.spills.push_back(writer.Finish());
  count.table.Clear();
  ReleaseHeldInPlace(count);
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
        if (const char* const place = PlaceInMapping(count, reader, whole)) {
          AddOrSpill(count, spill_directory, [whole, place](LineTable& table) { return table.HoldInPlace(whole, place); });
          count.held_in_place_to = static_cast<std::size_t>(place - count.mapped.data()) + whole.size();
          return;
        }
        AddOrSpill(count, spill_directory, [whole](LineTable& table) { return table.Add(whole); });
      };
      add(line);
      // The lines handed out whole lie in the reader's block, which may be read past them.
      reader.ReadWholeLines([&](std::string_view whole) {
        if (!count.table.indexed()) return add(whole);
        const LineKey key = KeyOfPadded(whole.data(), whole.size());
        AddOrSpill(count, spill_directory, [whole, &key](LineTable& table) { return table.Add(whole, key); });
      });
      continue;
    }
    if (!batch.Fill(reader)) break;
    for (std::size_t i = 0; i < batch.size(); ++i) count.table.Prefetch(batch.key(i).hash);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      AddOrSpill(count, spill_directory, [&](LineTable& table) { return table.Add(batch.line(i), batch.key(i)); });
    }
  }
}

std::vector<std::exception_ptr> CountOnThreads(std::span<lines::BlockSource* const> sources,
                                               std::span<const std::unique_ptr<PieceCount>> counts,
                                               TableSize expected, lines::LineFormat format,
                                               const std::string& spill_directory) {
  std::vector<std::exception_ptr> failures(sources.size());
  {
    TaskThreads threads;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      threads.Run([&, i] {
        try {
          counts[i]->table.Reserve(expected.lines, expected.line_size);
          CountLines(*sources[i], format, spill_directory, *counts[i]);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
    }
  }
  return failures;
}

CountedSpills SpillEveryPiece(std::vector<std::unique_ptr<PieceCount>>& counts, const std::string& spill_directory) {
  CountedSpills all;
  for (const auto& count : counts) {
    if (!count->table.empty()) SpillTable(*count, spill_directory);
    all.spills.insert(all.spills.end(), count->spills.begin(), count->spills.end());
    if (count->spill_file) all.files.push_back(std::move(count->spill_file));
  }
  counts.clear();
  return all;
}

}  // namespace morvak
