#include "morvak/planning/piece_bounds.h"

#include <cstring>
#include <memory>

namespace morvak {
namespace {

constexpr std::size_t kWindowSize = 64 * 1024;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

// The first place to cut at or after `from`, or `size` when there is none. `searched_to`
// is moved on to where the search stopped looking.
std::uint64_t NextCut(const InputFile& file, std::uint64_t size, std::uint64_t from, std::uint64_t& searched_to,
                      char* window) {
  // A window starts one byte early, so the byte before each CR is in it, and ends one byte
  // past the last CR it looks at, so the byte after it is too.
  for (std::uint64_t offset = from - 1;;) {
    const std::size_t count = file.ReadAt(window, kWindowSize, offset);
    if (count < 3) {
      searched_to = size;
      return size;
    }
    for (std::size_t i = 1; i + 1 < count; ++i) {
      if (window[i] != kCarriageReturn || window[i - 1] == kLineFeed) continue;
      const std::uint64_t cut = offset + i + 1 + (window[i + 1] == kLineFeed ? 1 : 0);
      searched_to = cut;
      return cut;
    }
    offset += count - 2;
    searched_to = offset + 1;
  }
}

// The same in the LF format: just after the first LF at or after `from`.
std::uint64_t NextCutAfterLineFeed(const InputFile& file, std::uint64_t size, std::uint64_t from,
                                   std::uint64_t& searched_to, char* window) {
  for (std::uint64_t offset = from;;) {
    const std::size_t count = file.ReadAt(window, kWindowSize, offset);
    if (count == 0) {
      searched_to = size;
      return size;
    }
    if (const void* feed = std::memchr(window, kLineFeed, count)) {
      const std::uint64_t cut = offset + static_cast<std::size_t>(static_cast<const char*>(feed) - window) + 1;
      searched_to = cut;
      return cut;
    }
    offset += count;
    searched_to = offset;
  }
}

}  // namespace

std::vector<std::uint64_t> PieceBounds(const InputFile& file, std::uint64_t size, std::size_t pieces) {
  std::vector<std::uint64_t> bounds{0};
  const std::unique_ptr<char[]> window(new char[kWindowSize]);
  std::uint64_t searched_to = 0;
  for (std::size_t k = 1; k < pieces && searched_to < size; ++k) {
    const std::uint64_t target = size / pieces * k;
    const std::uint64_t from = target > searched_to ? target : searched_to;
    if (from == 0) continue;
    const std::uint64_t cut = file.line_format() == lines::LineFormat::kLineFeed
                                  ? NextCutAfterLineFeed(file, size, from, searched_to, window.get())
                                  : NextCut(file, size, from, searched_to, window.get());
    if (cut < size && cut > bounds.back()) bounds.push_back(cut);
  }
  bounds.push_back(size);
  return bounds;
}

}  // namespace morvak
