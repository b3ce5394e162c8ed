// Fast word-wise work on a line's bytes for the line table: its hash, its first eight bytes as
// one number and equality, eight bytes at a time, a tail read in at most two overlapping
// loads, never a byte outside the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace talverin::morvak {

inline constexpr std::uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t kHashFinalMultiplier = 0xBF58476D1CE4E5B9ull;

inline std::uint64_t HashMix(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * kHashMultiplier;
  return h ^ (h >> 32);
}

inline std::uint64_t Load64(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

inline std::uint32_t Load32(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// The first eight bytes in memory order (byte 0 lowest), 0 past the end. Lines hold no NUL,
// so this number alone tells apart all lines shorter than eight bytes.
inline std::uint64_t LoadHead(const char* bytes, std::size_t size) {
  if (size >= 8) return Load64(bytes);
  if (size >= 4) return Load32(bytes) | (std::uint64_t{Load32(bytes + size - 4)} << ((size - 4) * 8));
  if (size == 0) return 0;
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(bytes[i])} << (i * 8); };
  return byte(0) | byte(size / 2) | byte(size - 1);
}

// Whether two byte strings of the same `size` are equal.
inline bool SameBytes(const char* a, const char* b, std::size_t size) {
  if (size < 8) return LoadHead(a, size) == LoadHead(b, size);
  for (std::size_t i = 0; i + 8 < size; i += 8) {
    if (Load64(a + i) != Load64(b + i)) return false;
  }
  return Load64(a + size - 8) == Load64(b + size - 8);
}

inline std::uint64_t HashLine(const char* bytes, std::size_t size) {
  std::uint64_t h = size * kHashMultiplier;
  std::size_t left = size;
  for (; left >= 8; left -= 8, bytes += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    h = HashMix(h, word);
  }
  if (left >= 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, bytes, 4);
    std::memcpy(&tail, bytes + left - 4, 4);
    h = HashMix(h, (std::uint64_t{head} << 32) | tail);
  } else if (left > 0) {
    const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(bytes[i])}; };
    h = HashMix(h, (byte(0) << 16) | (byte(left / 2) << 8) | byte(left - 1));
  }
  h ^= h >> 29;
  h *= kHashFinalMultiplier;
  return h ^ (h >> 32);
}

}  // namespace talverin::morvak
