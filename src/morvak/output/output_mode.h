// What the sort command writes for each distinct line, in byte order unless said otherwise:
// the line as often as it occurred, the line once, or the line once after its count; or the
// counted lines ordered by count, the largest first, equal counts in byte order.
#pragma once

#include "morvak/common/line_records.h"

namespace morvak {

enum class OutputMode { kEveryLine, kUnique, kCount, kByCount };

inline RecordLayout LayoutOf(OutputMode mode) {
  if (mode == OutputMode::kEveryLine) return RecordLayout::kEveryCopy;
  return mode == OutputMode::kUnique ? RecordLayout::kOnce : RecordLayout::kCounted;
}

}  // namespace morvak
