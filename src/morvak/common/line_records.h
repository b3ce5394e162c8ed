// The bytes a line goes out as, in each layout: its bytes and its line end (CR LF, or LF in
// the LF format) once for every time it occurred, or once, or once after its count right-aligned in a field of seven characters
// (wider when the count has more digits) and a blank. Made in one place so that every writer
// of lines gives the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/lines/byte_compare.h"
#include "base/lines/line_ends.h"

namespace morvak {

inline std::uint64_t RecordsSize(std::size_t line_size, std::uint64_t count, std::string_view line_end) {
  return (line_size + line_end.size()) * count;
}

// Puts `copies` records of the line at `at`, which has room for them, and returns their end.
// One copy of the line, then the copies made so far copied on after them, doubling each
// time: a line met a million times costs a few large copies, not a million small ones.
inline char* PutRecords(char* at, std::string_view line, std::size_t copies, std::string_view line_end) {
  if (copies == 0) return at;
  const std::size_t record = line.size() + line_end.size();
  lines::CopyShort(at, line.data(), line.size());
  at[line.size()] = line_end[0];
  if (line_end.size() > 1) at[line.size() + 1] = line_end[1];
  for (std::size_t made = 1; made < copies;) {
    const std::size_t more = std::min(made, copies - made);
    std::memcpy(at + made * record, at, more * record);
    made += more;
  }
  return at + copies * record;
}

enum class RecordLayout { kEveryCopy, kOnce, kCounted };

// How a line goes out: its records, each ending in the line end.
struct LineLayout {
  RecordLayout records = RecordLayout::kEveryCopy;
  std::string_view line_end = lines::kLineEnd;
};

inline constexpr std::size_t kCountField = 7;
// The most a count's field and its blank take: 20 digits of a 64-bit count.
inline constexpr std::size_t kMaxCountPrefix = 21;

inline std::size_t CountDigits(std::uint64_t count) {
  std::size_t digits = 1;
  for (; count >= 10; count /= 10) ++digits;
  return digits;
}

inline std::size_t CountPrefixSize(std::uint64_t count) { return std::max(CountDigits(count), kCountField) + 1; }

// Puts the count's field and its blank at `at`, which has room for them, and returns their end.
inline char* PutCountPrefix(char* at, std::uint64_t count) {
  const std::size_t size = CountPrefixSize(count);
  char* digit = at + size - 1;
  *digit = ' ';
  do {
    *--digit = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count != 0);
  std::memset(at, ' ', static_cast<std::size_t>(digit - at));
  return at + size;
}

inline std::uint64_t RecordsSize(RecordLayout layout, std::size_t line_size, std::uint64_t count,
                                 std::string_view line_end) {
  switch (layout) {
    case RecordLayout::kEveryCopy: return RecordsSize(line_size, count, line_end);
    case RecordLayout::kOnce: return line_size + line_end.size();
    case RecordLayout::kCounted: return CountPrefixSize(count) + line_size + line_end.size();
  }
  return 0;
}

// The records of a line that occurred `count` times, in the layout, at `at`, which has room.
template <RecordLayout kLayout>
char* PutLaidOut(char* at, std::string_view line, std::uint64_t count, std::string_view line_end) {
  if constexpr (kLayout == RecordLayout::kEveryCopy) {
    return PutRecords(at, line, static_cast<std::size_t>(count), line_end);
  }
  if constexpr (kLayout == RecordLayout::kCounted) at = PutCountPrefix(at, count);
  return PutRecords(at, line, 1, line_end);
}

}  // namespace morvak
