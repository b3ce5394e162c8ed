// The scan that cuts lines: the first byte in a stretch of a block that ends or leaves out
// plain line text (CR, NUL, Ctrl-Z), found sixteen bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/lines/line_ends.h"

namespace lines {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kNul = '\0';

[[maybe_unused]] inline bool IsLineByte(char c) { return c == kCarriageReturn || c == kNul || c == kCtrlZ; }

// The first CR, NUL or Ctrl-Z in [begin, end), or end. Every other byte is plain line text.
// REQUIRES: 16 readable bytes after `end` (the block has them), so the last bytes are one
// load too, those past `end` masked off.
[[gnu::always_inline]] inline const char* FindLineByte(const char* begin, const char* end) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i nul = _mm_setzero_si128();
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  for (; p < end; p += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(sixteen, cr), _mm_cmpeq_epi8(sixteen, nul)),
                                      _mm_cmpeq_epi8(sixteen, ctrl_z));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (end - p < 16) mask &= (1u << (end - p)) - 1;
    if (mask != 0) return p + __builtin_ctz(mask);
  }
  return end;
#else
  while (p < end && !IsLineByte(*p)) ++p;
  return p;
#endif
}

// Where a 64-byte window holds the bytes that matter for cutting lines: bit i stands for the
// window's byte i. REQUIRES: 64 readable bytes at `window`.
struct WindowBytes {
  std::uint64_t carriage_returns;
  std::uint64_t line_feeds;
  std::uint64_t others;  // NUL and Ctrl-Z
};

[[gnu::always_inline]] inline WindowBytes FindWindowBytes(const char* window) {
  WindowBytes found{0, 0, 0};
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i lf = _mm_set1_epi8(kLineFeed);
  const __m128i nul = _mm_setzero_si128();
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  for (int quarter = 0; quarter < 4; ++quarter) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * quarter));
    const auto bits = [&](__m128i hits) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)) & 0xFFFF) << (16 * quarter);
    };
    found.carriage_returns |= bits(_mm_cmpeq_epi8(bytes, cr));
    found.line_feeds |= bits(_mm_cmpeq_epi8(bytes, lf));
    found.others |= bits(_mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, ctrl_z)));
  }
#else
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (window[i] == kCarriageReturn) found.carriage_returns |= bit;
    if (window[i] == kLineFeed) found.line_feeds |= bit;
    if (window[i] == kNul || window[i] == kCtrlZ) found.others |= bit;
  }
#endif
  return found;
}

// The window's bytes from its byte `first` on; those before it count as none.
[[gnu::always_inline]] inline WindowBytes WindowBytesFrom(const WindowBytes& window, std::size_t first) {
  const std::uint64_t from = ~std::uint64_t{0} << first;
  return {window.carriage_returns & from, window.line_feeds & from, window.others & from};
}

// The CRs of `window` whose next byte comes before the first stopper, given the stoppers of the
// window (`stops`) and of the next one (`next_stops`, bit 0 its first byte; 1 past the block):
// the window's CRs below bit `first - 1`, where `first` is the stopper's bit, 64 when it is the
// next window's first byte, 65 when neither window has one there.
[[gnu::always_inline]] inline std::uint64_t ReturnsBeforeStop(const WindowBytes& window, std::uint64_t stops,
                                                              std::uint64_t next_stops) {
  const unsigned first =
      stops != 0 ? static_cast<unsigned>(__builtin_ctzll(stops)) : 64u + static_cast<unsigned>(~next_stops & 1);
  if (first == 0) return 0;
  return window.carriage_returns & (first > 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (first - 1)) - 1);
}

}  // namespace lines
