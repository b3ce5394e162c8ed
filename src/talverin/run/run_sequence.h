// The whole run of the word-list builder, one phase after the other: banner, command tail,
// scanning into the unsorted word file, the count line, the sort step, the "Creating" line
// and the duplicate collapsing into the word list. Any failure leaves it as a Failure; the
// entry point reports it.
#pragma once

#include <string_view>

#include "talverin/console/console.h"

namespace talverin {

// Runs every phase for the raw command tail; returns after a complete run.
void BuildWordList(Console& console, std::string_view raw_tail);

}  // namespace talverin
