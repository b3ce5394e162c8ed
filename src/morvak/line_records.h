// The bytes a line goes out as: its bytes and CR LF, once for every time it occurred. Made in
// one place so that every writer of lines gives the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace talverin::morvak {

inline constexpr char kLineEnd[] = "\r\n";
inline constexpr std::size_t kLineEndSize = 2;

inline std::uint64_t RecordsSize(std::size_t line_size, std::uint64_t count) { return (line_size + kLineEndSize) * count; }

// Puts `copies` records of the line at `at`, which has room for them, and returns their end.
// One copy of the line, then the copies made so far copied on after them, doubling each
// time: a line met a million times costs a few large copies, not a million small ones.
inline char* PutRecords(char* at, std::string_view line, std::size_t copies) {
  if (copies == 0) return at;
  const std::size_t record = line.size() + kLineEndSize;
  std::memcpy(at, line.data(), line.size());
  at[line.size()] = kLineEnd[0];
  at[line.size() + 1] = kLineEnd[1];
  for (std::size_t made = 1; made < copies;) {
    const std::size_t more = std::min(made, copies - made);
    std::memcpy(at + made * record, at, more * record);
    made += more;
  }
  return at + copies * record;
}

}  // namespace talverin::morvak
