// A fast hash of a line's bytes for the line table: eight bytes at a time, the tail read in
// at most two overlapping loads, never a byte outside the line.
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
