// The shape of the sort command's output, decided once from its options (options.h) and
// handed down, so that no stage asks which options were given: whether equal lines are
// joined into one with the sum of their counts, how each line is laid out (its records and
// its line end, line_records.h), and whether the lines go in order of count
// (places_by_count.h) rather than in byte order.
#pragma once

#include "morvak/common/line_records.h"

namespace morvak {

struct OutputShape {
  bool joined = false;
  LineLayout layout;
  bool by_count = false;
};

}  // namespace morvak
