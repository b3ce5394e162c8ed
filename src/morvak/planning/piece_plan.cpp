#include "morvak/planning/piece_plan.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "morvak/common/threads.h"
#include "morvak/counting/line_hash.h"
#include "morvak/counting/line_table.h"
#include "morvak/planning/piece_source.h"

namespace morvak {
namespace {

constexpr std::uint64_t kSampleBytes = std::uint64_t{1} << 20;
constexpr std::size_t kSampleBlockSize = 64 * 1024;
// Far more than a sample's table can take, so that a sample is never cut short.
constexpr std::size_t kSampleBudget = std::size_t{256} << 20;
// Room for the growth of a table's index and arrays, which grow by half as they fill.
constexpr double kGrowthSlack = 1.5;
// Lines repeat seldom when at least this share of those read are distinct. Measured on
// shuffled files whose lines each occur equally often: from half distinct on, a table without
// an index is at least as fast, on two processors and on fifteen, and takes about the memory
// an index would; below, the index soon pays (each line five times: 10% faster on two).
constexpr double kSeldomRepeatedShare = 0.5;

struct Sample {
  Sample() : table(kSampleBudget) {}
  LineTable table;
  std::uint64_t lines = 0;
};

void TakeSample(const InputFile& input, std::uint64_t begin, std::uint64_t end, Progress& quiet, Sample& sample) {
  SharedProgress progress(quiet);
  PieceSource source(input, begin, std::min(end, begin + kSampleBytes), progress);
  lines::LineReader reader(source, kSampleBlockSize, nullptr, input.line_format());
  std::string_view line;
  while (reader.ReadLine(line) && sample.table.Add(line)) ++sample.lines;
}

// The distinct lines among `lines` drawn from a file of `distinct` distinct lines, each line
// as likely as any other.
double DistinctAmong(double lines, double distinct) {
  if (std::isinf(distinct)) return lines;
  return distinct * -std::expm1(-lines / distinct);
}

Repeats RepeatsAmong(double lines, double distinct) {
  return distinct >= kSeldomRepeatedShare * lines ? Repeats::kSeldom : Repeats::kOften;
}

// The lines a table of `lines` lines read, `distinct` of them distinct, holds.
std::size_t HeldLines(double lines, double distinct) {
  return static_cast<std::size_t>(RepeatsAmong(lines, distinct) == Repeats::kSeldom ? lines : distinct);
}

}  // namespace

PiecesOutlook LookAtPieces(const InputFile& input, const std::vector<std::uint64_t>& bounds, std::size_t memory_budget,
                           ThreadCount threads) {
  const std::size_t pieces = bounds.size() - 1;
  const std::uint64_t size = bounds.back();
  Progress quiet_first;
  Progress quiet_middle;
  Sample first;
  Sample middle;
  // The two samples are taken at once when the sort may run two threads: each is a wait for
  // its lines' memory and the file's.
  const auto take_middle = [&] { TakeSample(input, bounds[pieces / 2], bounds[pieces / 2 + 1], quiet_middle, middle); };
  if (threads.AtOnce() > 1) {
    std::exception_ptr middle_failure;
    {
      TaskThreads helper;
      helper.Run([&] {
        try {
          take_middle();
        } catch (...) {
          middle_failure = std::current_exception();
        }
      });
      TakeSample(input, bounds[0], bounds[1], quiet_first, first);
    }
    if (middle_failure) std::rethrow_exception(middle_failure);
  } else {
    TakeSample(input, bounds[0], bounds[1], quiet_first, first);
    take_middle();
  }
  if (first.lines == 0 || first.table.empty()) return {true, 0, 0, Repeats::kOften, Repeats::kOften, 0};
  // The lines of the middle sample the first one holds too.
  std::uint64_t shared = 0;
  for (const CountedLine& line : middle.table.TakeLines()) {
    if (first.table.Contains(line.text(), KeyOf(line.bytes, line.length))) ++shared;
  }
  const double distinct_in_file =
      shared == 0 ? std::numeric_limits<double>::infinity()
                  : static_cast<double>(first.table.size()) * static_cast<double>(middle.table.size()) / static_cast<double>(shared);
  const double sample_bytes = static_cast<double>(std::min(kSampleBytes, bounds[1] - bounds[0]));
  const double lines_per_byte = static_cast<double>(first.lines) / sample_bytes;
  const double bytes_per_line = kGrowthSlack * static_cast<double>(first.table.used_bytes()) / static_cast<double>(first.table.size());
  const double piece_lines = lines_per_byte * static_cast<double>(size) / static_cast<double>(pieces);
  const double file_lines = lines_per_byte * static_cast<double>(size);
  const double lines_per_piece = DistinctAmong(piece_lines, distinct_in_file);
  const double lines_in_file = DistinctAmong(file_lines, distinct_in_file);
  const bool pieces_fit = lines_per_piece * bytes_per_line <= static_cast<double>(memory_budget / pieces);
  const bool one_table_fits = lines_in_file * bytes_per_line <= static_cast<double>(memory_budget);
  return {pieces_fit || !one_table_fits,
          HeldLines(piece_lines, lines_per_piece),
          HeldLines(file_lines, lines_in_file),
          RepeatsAmong(piece_lines, lines_per_piece),
          RepeatsAmong(file_lines, lines_in_file),
          static_cast<std::size_t>(std::ceil(1 / lines_per_byte))};
}

}  // namespace morvak
