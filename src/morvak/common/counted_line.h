// One distinct line and how often it occurred. The bytes live elsewhere (the line table's
// arena or a spill's buffer); `scratch` belongs to whoever works on an array of these at the
// moment: the line table keeps the line's hash there, the sort its current key bytes. The
// key word the sorts and merges order lines by, and the one walk over lines in an order their
// bytes do not follow, which fetches them ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace morvak {

struct CountedLine {
  const char* bytes;
  std::size_t length;
  std::uint64_t count;
  std::uint64_t scratch;

  std::string_view text() const { return {bytes, length}; }
};

// Eight bytes as one big-endian number, so numbers order like the bytes they hold.
inline std::uint64_t BigEndianWordAt(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return __builtin_bswap64(word);
}

// The eight bytes of the line from `at` on as one big-endian number, 0 past its end: lines
// hold no NUL, so numbers order like the lines.
inline std::uint64_t KeyWordAt(const CountedLine& line, std::size_t at) {
  if (at >= line.length) return 0;
  if (line.length - at >= sizeof(std::uint64_t)) return BigEndianWordAt(line.bytes + at);
  std::uint64_t word = 0;
  std::memcpy(&word, line.bytes + at, line.length - at);
  return __builtin_bswap64(word);
}

// How many places ahead a walk fetches: far enough that the memory has answered when the
// walk gets there.
inline constexpr std::size_t kPrefetchDistance = 16;

// Calls `visit(i)` for each i in [begin, end) in turn, having asked for the memory at
// `address_of(i + kPrefetchDistance)` while that is still before `end`.
template <typename AddressOf, typename Visit>
[[gnu::always_inline]] inline void WalkPrefetching(std::size_t begin, std::size_t end, AddressOf address_of,
                                                   Visit visit) {
  for (std::size_t i = begin; i < end; ++i) {
    if (i + kPrefetchDistance < end) __builtin_prefetch(address_of(i + kPrefetchDistance));
    visit(i);
  }
}

}  // namespace morvak
