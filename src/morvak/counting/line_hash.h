// Fast word-wise work on a line's bytes for the line table: its key (the first bytes as
// numbers, and a hash), eight bytes at a time, a tail read in at most two overlapping loads,
// never a byte outside the line (KeyOfPadded: a few bytes past its end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morvak {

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

inline constexpr std::size_t kKeyWords = 3;
inline constexpr std::size_t kKeyBytes = 8 * kKeyWords;

// What the line table keeps of a line in its index: the first kKeyBytes bytes as words (byte
// 0 lowest, 0 past the end) and a hash of the whole line. Lines hold no NUL, so the words
// alone tell apart all lines shorter than kKeyBytes; the key is read from the line once and
// the hash made from its words, so the bytes are loaded only once.
struct LineKey {
  std::uint64_t words[kKeyWords];
  std::uint64_t hash;
};

// The key with each key word read by `load_head` (a LoadHead). Made once per line counted:
// always inlined, so that the loads and the hash fold into the loop that counts.
template <typename LoadHeadWord>
[[gnu::always_inline]] inline LineKey KeyReadBy(const char* bytes, std::size_t size, LoadHeadWord load_head) {
  LineKey key;
  std::uint64_t h = size * kHashMultiplier;
  for (std::size_t i = 0; i < kKeyWords; ++i) {
    const std::size_t at = 8 * i;
    key.words[i] = size > at ? load_head(bytes + at, size - at) : 0;
    if (size > at) h = HashMix(h, key.words[i]);
  }
  if (size > kKeyBytes) {
    std::size_t at = kKeyBytes;
    for (; at + 8 <= size; at += 8) h = HashMix(h, Load64(bytes + at));
    if (at < size) h = HashMix(h, Load64(bytes + size - 8));
  }
  h ^= h >> 29;
  h *= kHashFinalMultiplier;
  key.hash = h ^ (h >> 32);
  return key;
}

[[gnu::always_inline]] inline LineKey KeyOf(const char* bytes, std::size_t size) {
  return KeyReadBy(bytes, size, [](const char* head, std::size_t left) { return LoadHead(head, left); });
}

// The bytes past a line's end that KeyOfPadded may read.
inline constexpr std::size_t kKeyReadPastEnd = 7;

// KeyOf, made with one load and a mask for each key word, where KeyOf picks among loads by the
// length of the line: the lengths of ordinary lines vary too much for those choices to be
// guessed ahead. REQUIRES: the kKeyReadPastEnd bytes after the line may be read.
[[gnu::always_inline]] inline LineKey KeyOfPadded(const char* bytes, std::size_t size) {
  return KeyReadBy(bytes, size, [](const char* head, std::size_t left) {
    const std::size_t kept = left < 8 ? left : 8;
    return Load64(head) & (~std::uint64_t{0} >> (64 - 8 * kept));
  });
}

}  // namespace morvak
