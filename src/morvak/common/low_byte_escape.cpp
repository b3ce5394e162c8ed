/*
 * Escaping leaves a block alone up to its first low byte, builds the rest in `held_` and refills
 * the buffer from there. Undoing only shrinks the bytes, so it compacts them in place. A pair
 * split between blocks is carried over in `open_pair`, so blocks must come in order.
 */
#include "morvak/common/low_byte_escape.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvak {

namespace {

constexpr char kEscape = '\x01';

}  // namespace

// Sixteen bytes at a time: a byte is 0x00 or 0x01 exactly when its minimum with 1 is itself.
std::size_t FindLowByte(const char* bytes, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  for (; at + 64 <= size; at += 64) {
    const auto low = [&](std::size_t offset) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + offset));
      return _mm_cmpeq_epi8(_mm_min_epu8(chunk, one), chunk);
    };
    const __m128i any = _mm_or_si128(_mm_or_si128(low(0), low(16)), _mm_or_si128(low(32), low(48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
#endif
  // Finds the exact byte in the 64 that stopped the loop above, or scans a shorter tail.
  for (; at < size; ++at) {
    if (static_cast<unsigned char>(bytes[at]) <= 1) return at;
  }
  return size;
}

std::size_t EscapedBlocks::TakeHeld(char* buffer, std::size_t capacity) {
  const std::size_t count = std::min(capacity, held_.size() - held_from_);
  std::memcpy(buffer, held_.data() + held_from_, count);
  held_from_ += count;
  return count;
}

std::size_t EscapedBlocks::Escape(char* buffer, std::size_t count, std::size_t capacity) {
  const std::size_t first = FindLowByte(buffer, count);
  if (first == count) return count;
  // Drops whatever is still held, so the caller has to drain it with TakeHeld first.
  held_.clear();
  held_from_ = 0;
  for (std::size_t i = first; i < count; ++i) {
    const char byte = buffer[i];
    if (static_cast<unsigned char>(byte) <= 1) {
      held_ += kEscape;
      held_ += static_cast<char>(byte + 1);
    } else {
      held_ += byte;
    }
  }
  // With capacity 3, the bytes 'a' 0x00 'b' give 'a' 0x01 0x01, and 'b' stays held.
  return first + TakeHeld(buffer + first, capacity - first);
}

std::size_t UndoLowByteEscape(char* bytes, std::size_t size, bool& open_pair) {
  std::size_t from = 0;
  if (open_pair && size != 0) {
    // The previous block dropped the pair's 0x01, so this is its second byte: 0x02 becomes 0x01.
    bytes[0] = static_cast<char>(bytes[0] - 1);
    open_pair = false;
    from = 1;
  }
  // Up to the first escape every byte stays where it is.
  const void* escape = std::memchr(bytes + from, kEscape, size - from);
  if (escape == nullptr) return size;
  from = static_cast<std::size_t>(static_cast<const char*>(escape) - bytes);
  std::size_t to = from;
  for (; from < size; ++from) {
    if (bytes[from] != kEscape) {
      bytes[to++] = bytes[from];
    } else if (from + 1 < size) {
      // Consumes both bytes, so a second 0x01 is not taken for a new escape.
      bytes[to++] = static_cast<char>(bytes[++from] - 1);
    } else {
      open_pair = true;
    }
  }
  return to;
}

}  // namespace morvak
