// The order of a frequency list: by count, the largest first, equal counts in byte order of
// the line. PlacesByCount gives that order of distinct lines in byte order as their places,
// sorted by a radix sort of keys that hold each line's count and place, so that the lines
// themselves are not moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "morvak/common/counted_line.h"

namespace morvak {

// What PlacesByCount takes for each line beside the lines: its key and a copy to sort it by.
inline constexpr std::size_t kPlacesBytesPerLine = 2 * sizeof(std::uint64_t);

// Where each line stands in the order by count: the first is lines[places[0]], and so on.
// REQUIRES: the lines are distinct and in byte order.
std::vector<std::uint64_t> PlacesByCount(std::span<const CountedLine> lines);

}  // namespace morvak
