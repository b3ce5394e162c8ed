// Equality of two short byte strings of one length, in at most two loads of each side for the
// few bytes of a word, without a call into the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace talverin {

// Whether `n` bytes, sizeof(Word) <= n <= 2 * sizeof(Word), are equal: their first and last
// Word-sized pieces, which overlap or meet, cover them.
template <typename Word>
bool SameByTwoLoads(const char* a, const char* b, std::size_t n) {
  Word a_head, a_tail, b_head, b_tail;
  std::memcpy(&a_head, a, sizeof(Word));
  std::memcpy(&b_head, b, sizeof(Word));
  std::memcpy(&a_tail, a + n - sizeof(Word), sizeof(Word));
  std::memcpy(&b_tail, b + n - sizeof(Word), sizeof(Word));
  return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
}

inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8 && n <= 16) return SameByTwoLoads<std::uint64_t>(a, b, n);
  if (n >= 4 && n < 8) return SameByTwoLoads<std::uint32_t>(a, b, n);
  if (n < 4) return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
  return std::memcmp(a, b, n) == 0;
}

}  // namespace talverin
