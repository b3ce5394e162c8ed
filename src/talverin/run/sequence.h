// The whole run of the word-list builder, one phase after the other: banner, command tail,
// scanning into the unsorted word file, the count line, the sort step, the "Creating" line
// and the duplicate collapsing into the word list. Any failure leaves it as a Failure; the
// entry point reports it.
#pragma once

#include <string_view>

#include "talverin/console/console.h"
#include "talverin/store/text_store.h"

namespace talverin {

// Runs every phase for the raw command tail; returns after a complete run. Every text of the
// run, from the command tail to the last line collapsed, is charged to `store`, which must
// outlive the files the run leaves open on a failure (TextLineFile::CloseAll).
void BuildWordList(Console& console, TextStore& store, std::string_view raw_tail);

}  // namespace talverin
