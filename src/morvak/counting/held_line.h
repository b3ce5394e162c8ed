// A line as a table without an index holds it, counted once: 16 bytes rather than a counted
// line's 32, so that a file of many distinct lines takes half the memory beside its bytes,
// and the sort moves half as much. It keeps its first eight bytes as a big-endian key word (0
// past its end), which the sort orders by (and leaves as it was) and which settles many
// comparisons of two held lines without a look at their bytes, and where its bytes are: their
// address in the low 48 bits of `place` (as far as the system gives addresses to a program)
// and their length in the high 16; a line too long for those has kLongLine there and its
// length in the eight bytes just before its bytes. (Sixteen bytes of key, 24 in all, measured
// slower held to two processors: many-distinct 100 MB 1.02x, 1 GB 1.08x; 1.03x faster on 1
// GB with 15.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "morvak/common/counted_line.h"

namespace morvak {

inline constexpr int kAddressBits = 48;
inline constexpr std::uint64_t kAddressMask = (std::uint64_t{1} << kAddressBits) - 1;
inline constexpr std::size_t kLongLine = 0xFFFF;

// The eight bytes of `bytes` from `at` on as one big-endian number, 0 past `length`.
inline std::uint64_t KeyWordOf(const char* bytes, std::size_t length, std::size_t at) {
  if (at >= length) return 0;
  if (length - at >= sizeof(std::uint64_t)) return BigEndianWordAt(bytes + at);
  std::uint64_t word = 0;
  std::memcpy(&word, bytes + at, length - at);
  return __builtin_bswap64(word);
}

struct HeldLine {
  std::uint64_t key;
  std::uint64_t place;

  const char* bytes() const { return reinterpret_cast<const char*>(place & kAddressMask); }
  std::size_t length() const {
    const std::size_t length = place >> kAddressBits;
    if (length != kLongLine) return length;
    std::uint64_t stored;
    std::memcpy(&stored, bytes() - sizeof stored, sizeof stored);
    return stored;
  }
  std::string_view text() const { return {bytes(), length()}; }
  // Sets the key word to the line's bytes from `at` on.
  void LoadKey(std::size_t at) { key = KeyWordOf(bytes(), length(), at); }
};

// Whether two held lines hold the same bytes: their keys first, their bytes only past them.
inline bool SameLine(const HeldLine& a, const HeldLine& b) {
  if (a.key != b.key) return false;
  const std::size_t length = a.length();
  if (length != b.length()) return false;
  constexpr std::size_t kKeyBytes = sizeof a.key;
  return length <= kKeyBytes || std::memcmp(a.bytes() + kKeyBytes, b.bytes() + kKeyBytes, length - kKeyBytes) == 0;
}

// Whether a line of this length keeps its length in the eight bytes before its bytes.
inline bool StoresLength(std::size_t length) { return length >= kLongLine; }

// The held line of bytes already stored where they stay (after their length, when
// StoresLength), with its key word from its start. REQUIRES: the address fits kAddressBits.
inline HeldLine HeldLineAt(const char* bytes, std::size_t length) {
  const std::uint64_t address = reinterpret_cast<std::uintptr_t>(bytes);
  const std::uint64_t length_field = StoresLength(length) ? kLongLine : length;
  HeldLine line{KeyWordOf(bytes, length, 0), address | length_field << kAddressBits};
  return line;
}

// The held line of `line` whose bytes stay at `place`, which holds the same bytes (the file
// they were read from, mapped), its key word made from `line`. REQUIRES: !StoresLength, and
// the address fits kAddressBits.
inline HeldLine HeldLineInPlace(std::string_view line, const char* place) {
  const std::uint64_t address = reinterpret_cast<std::uintptr_t>(place);
  HeldLine held{KeyWordOf(line.data(), line.size(), 0), address | std::uint64_t{line.size()} << kAddressBits};
  return held;
}

// What writers read of a line, the same for counted lines and for held ones, each held line
// counted once.
inline const char* BytesOf(const CountedLine& line) { return line.bytes; }
inline std::size_t LengthOf(const CountedLine& line) { return line.length; }
inline std::uint64_t CountOf(const CountedLine& line) { return line.count; }
inline const char* BytesOf(const HeldLine& line) { return line.bytes(); }
inline std::size_t LengthOf(const HeldLine& line) { return line.length(); }
inline std::uint64_t CountOf(const HeldLine&) { return 1; }

// Whether the system gave memory at an address a held line can keep.
inline bool AddressFits(const char* bytes) { return (reinterpret_cast<std::uintptr_t>(bytes) & ~kAddressMask) == 0; }

}  // namespace morvak
