#include "morvak/planning/count_plan.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/platform/resource_limits.h"
#include "morvak/common/failure.h"
#include "morvak/planning/piece_bounds.h"
#include "morvak/planning/piece_plan.h"

namespace morvak {
namespace {

// Descriptors kept free of spill files: the standard three, the input, the output and the
// system's own (a terminal, a library), with room to spare.
constexpr std::size_t kKeptDescriptors = 16;
// A piece's table is never given less than this: each piece also holds its read block and,
// while it spills, its spill's write buffers, which must stay small beside its table, so that a
// small budget is kept as well as a large one.
constexpr std::size_t kSmallestPieceBudget = std::size_t{64} << 20;

// A file too small to cut into pieces is not sampled, as reading a sample would cost about
// as much as counting it; its table is made at once for as many distinct lines as a text of
// its size is expected to hold. A text of n words holds about kVocabularyScale * n^kVocabularyGrowth
// distinct ones (measured on the natural corpora: 350 among 1,961, 5,474 among 195,580, with a
// scale of 3.7), lines are taken as short as a word's, and the scale is generous: a table
// made twice too large costs less than growing its index once (1 MB of words: counting 2.15 ms
// growing from the smallest table, 1.59-1.61 ms made for 5,500 to 12,000 lines, 1.70 ms for
// 24,000). An input of other lines only grows its table from there.
constexpr double kVocabularyScale = 6;
constexpr double kVocabularyGrowth = 0.6;
constexpr std::size_t kAssumedLineBytes = 6;

CountPlan OneTableFor(std::uint64_t size) {
  const double lines = static_cast<double>(size / kAssumedLineBytes);
  return {{}, static_cast<std::size_t>(kVocabularyScale * std::pow(lines, kVocabularyGrowth)), kAssumedLineBytes};
}

// Each piece may spill into a file of its own, so there are no more pieces than the limit on
// open files leaves room for.
std::size_t CountingThreads(std::size_t memory_budget, ThreadCount threads, std::size_t counting_threads) {
  const std::optional<std::size_t> open_files = platform::OpenFilesLimit();
  const std::size_t spill_files = open_files && *open_files > kKeptDescriptors ? *open_files - kKeptDescriptors : 1;
  if (counting_threads != 0) return std::min(counting_threads, spill_files);
  const std::size_t stage_threads = threads.ForStage();
  return std::max<std::size_t>(1, std::min({stage_threads, memory_budget / kSmallestPieceBudget, spill_files}));
}

// The plan for counting the file in `pieces`, when that pays. The plan looks at places past a
// Ctrl-Z too, which one reader never reads: a failing read there only means the file is
// counted by one reader, which then reports what it meets.
CountPlan PlanPieces(const InputFile& input, std::uint64_t size, std::size_t pieces, std::size_t memory_budget,
                     ThreadCount threads, std::size_t counting_threads) {
  try {
    std::vector<std::uint64_t> bounds = PieceBounds(input, size, pieces);
    if (bounds.size() <= 2) return {};
    if (counting_threads != 0) return {std::move(bounds)};
    const PiecesOutlook outlook = LookAtPieces(input, bounds, memory_budget, threads);
    if (outlook.count_in_pieces) {
      return {std::move(bounds), outlook.lines_per_piece, outlook.line_size, outlook.repeats_in_piece};
    }
    return {{}, outlook.lines_in_file, outlook.line_size, outlook.repeats_in_file};
  } catch (const Failure&) {
  }
  return {};
}

}  // namespace

CountPlan PlanCount(const InputFile& input, std::size_t memory_budget, ThreadCount threads,
                    std::uint64_t smallest_piece, std::size_t counting_threads) {
  const std::optional<std::uint64_t> size = input.size();
  if (!size) return {};
  if (*size / smallest_piece <= 1) return OneTableFor(*size);
  const auto pieces = static_cast<std::size_t>(
      std::min<std::uint64_t>(CountingThreads(memory_budget, threads, counting_threads), *size / smallest_piece));
  if (pieces <= 1) return {};
  return PlanPieces(input, *size, pieces, memory_budget, threads, counting_threads);
}

}  // namespace morvak
