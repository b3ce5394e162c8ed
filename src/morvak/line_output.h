// Writes sorted lines to the output, each line and CR LF as often as it occurred: the bytes
// that FileWriter::AppendLine gives line by line. The lines are cut into stretches whose
// bytes are made on several threads, each into a buffer of its own, while the stretches made
// before are written in order. Two rounds of stretches are held at once, their buffers within
// a small share of the memory budget; a line whose bytes alone would outgrow a buffer is
// handed to the output as it is. A refused write fails as FileWriter reports it.
#pragma once

#include <cstddef>
#include <span>

#include "morvak/counted_line.h"
#include "morvak/file_writer.h"

namespace talverin::morvak {

void WriteSortedLines(std::span<const CountedLine> lines, std::size_t memory_budget, FileWriter& output);

}  // namespace talverin::morvak
