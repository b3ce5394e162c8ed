/*
 * Collapses runs of equal lines in sorted arrays, on several threads when there are enough lines.
 * Both entry points cut the array where neighbours differ, so no run spans two parts and the
 * threads share no line. Counted lines are joined in place and the parts then closed up; held
 * lines are counted first, so that each part can be written straight to its final place.
 */
#include "morvak/counting/line_join.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "morvak/common/threads.h"

namespace morvak {
namespace {

constexpr std::size_t kSmallestPart = std::size_t{1} << 16;

bool Same(const CountedLine& a, const CountedLine& b) {
  return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
}
bool Same(const HeldLine& a, const HeldLine& b) { return SameLine(a, b); }

// Joins the part in place; returns how many lines are left at its front.
std::size_t JoinPart(std::span<CountedLine> lines) {
  // Index of the last distinct line so far, not a count: a×1, a×2, b×1 becomes a×3, b×1 with kept
  // at 1.
  std::size_t kept = 0;
  WalkPrefetching(1, lines.size(), [lines](std::size_t i) { return lines[i].bytes; }, [lines, &kept](std::size_t i) {
    if (Same(lines[kept], lines[i])) {
      lines[kept].count += lines[i].count;
    } else {
      lines[++kept] = lines[i];
    }
  });
  return lines.empty() ? 0 : kept + 1;
}

// Where the parts begin, each moved on past the lines equal to the one before it.
template <typename Line>
std::vector<std::size_t> PartStarts(std::span<const Line> lines, std::size_t parts) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 1; i < parts; ++i) {
    // A long run can push a start past later cuts, which leaves empty parts: a a a a a b in three
    // parts starts at 0, 5, 5.
    std::size_t start = std::max(starts.back(), lines.size() * i / parts);
    while (start > 0 && start < lines.size() && Same(lines[start - 1], lines[start])) ++start;
    starts.push_back(start);
  }
  starts.push_back(lines.size());
  return starts;
}

}  // namespace

std::size_t JoinEqualNeighbours(std::span<CountedLine> lines, ThreadCount thread_count) {
  const std::size_t threads = thread_count.ForStage();
  const std::size_t parts = std::clamp<std::size_t>(lines.size() / kSmallestPart, 1, threads);
  const std::vector<std::size_t> starts = PartStarts<CountedLine>(lines, parts);
  std::vector<std::size_t> kept(parts);
  {
    // The block's end joins the threads, so kept is complete before it is read below.
    TaskThreads workers;
    for (std::size_t i = 0; i < parts; ++i) {
      workers.Run([&, i] { kept[i] = JoinPart(lines.subspan(starts[i], starts[i + 1] - starts[i])); });
    }
  }
  std::size_t size = kept[0];
  for (std::size_t i = 1; i < parts; ++i) {
    // Source and target may overlap. Going left to right, size never exceeds starts[i], so no part
    // still to be moved is overwritten.
    std::memmove(lines.data() + size, lines.data() + starts[i], kept[i] * sizeof(CountedLine));
    size += kept[i];
  }
  return size;
}

std::size_t JoinHeldLines(std::span<const HeldLine> sorted, CountedLine* joined, ThreadCount thread_count) {
  const std::size_t parts = std::clamp<std::size_t>(sorted.size() / kSmallestPart, 1, thread_count.ForStage());
  const std::vector<std::size_t> starts = PartStarts(sorted, parts);
  const auto part = [&](std::size_t i) { return sorted.subspan(starts[i], starts[i + 1] - starts[i]); };
  // Each part's distinct lines are counted first, by their keys mostly, so that each part can
  // then put its lines straight into their places.
  std::vector<std::size_t> places(parts + 1);
  {
    TaskThreads workers;
    for (std::size_t i = 0; i < parts; ++i) {
      workers.Run([&, i] {
        const std::span<const HeldLine> lines = part(i);
        std::size_t distinct = lines.empty() ? 0 : 1;
        for (std::size_t at = 1; at < lines.size(); ++at) distinct += SameLine(lines[at - 1], lines[at]) ? 0 : 1;
        places[i + 1] = distinct;
      });
    }
  }
  // Counts 3, 0, 2 become places 0, 3, 3, 5: each part's first slot, then the total.
  for (std::size_t i = 0; i < parts; ++i) places[i + 1] += places[i];
  {
    TaskThreads workers;
    for (std::size_t i = 0; i < parts; ++i) {
      workers.Run([&, i] {
        CountedLine* at = joined + places[i];
        ForEachJoined(part(i), [&at](std::string_view line, std::uint64_t count) {
          *at++ = CountedLine{line.data(), line.size(), count, 0};
        });
      });
    }
  }
  return places[parts];
}

}  // namespace morvak
