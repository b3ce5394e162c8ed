#include "morvak/line_sort.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace talverin::morvak {
namespace {

constexpr std::size_t kKeyBytes = 8;
constexpr std::uint64_t kLastKeyByte = 0xFF;

// The eight bytes of the line from `depth` on as one big-endian number, 0 past its end, so
// numbers order like the bytes they hold.
std::uint64_t KeyAt(const CountedLine& line, std::size_t depth) {
  if (depth >= line.length) return 0;
  const std::size_t count = std::min(kKeyBytes, line.length - depth);
  std::uint64_t key = 0;
  std::memcpy(&key, line.bytes + depth, count);
  return __builtin_bswap64(key);
}

struct Range {
  CountedLine* first;
  CountedLine* last;
  std::size_t depth;  // every line in the range has the same bytes before this
};

// Orders the range by its keys at the range's depth and queues each group of equal keys whose
// lines go on past them, to be ordered by the next eight bytes.
void SortByKeys(const Range& range, std::vector<Range>& pending) {
  for (CountedLine* line = range.first; line != range.last; ++line) line->scratch = KeyAt(*line, range.depth);
  std::sort(range.first, range.last, [](const CountedLine& a, const CountedLine& b) { return a.scratch < b.scratch; });
  for (CountedLine* group = range.first; group != range.last;) {
    CountedLine* end = group + 1;
    while (end != range.last && end->scratch == group->scratch) ++end;
    // A last key byte that is not 0 means all eight bytes are line bytes, so the lines go on.
    if (end - group > 1 && (group->scratch & kLastKeyByte) != 0) pending.push_back({group, end, range.depth + kKeyBytes});
    group = end;
  }
}

}  // namespace

void SortLines(std::span<CountedLine> lines) {
  // A queue of ranges rather than recursion: lines sharing a long beginning would otherwise
  // nest one call per eight bytes.
  std::vector<Range> pending{{lines.data(), lines.data() + lines.size(), 0}};
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    SortByKeys(range, pending);
  }
}

}  // namespace talverin::morvak
