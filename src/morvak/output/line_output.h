// Writes sorted lines to the output in a line layout (line_records.h). The lines are cut into groups whose
// bytes are made on several threads, each into a buffer of its own, while the groups made
// before are written in order. Two batches of groups are held at once, their buffers within
// a small share of the memory budget; a line whose bytes alone would outgrow a buffer is
// handed to the output as it is. A refused write fails as FileWriter reports it. Held lines
// (morvak/counting/held_line.h) are written so too, equal ones joined.
#pragma once

#include <cstddef>
#include <span>

#include "morvak/common/counted_line.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/line_records.h"
#include "morvak/common/line_sink.h"
#include "morvak/common/threads.h"
#include "morvak/counting/held_line.h"

namespace morvak {

// REQUIRES: the lines are distinct, unless every copy is written (a line written `a` times
// and then `b` times gives the bytes of it written `a + b` times).
void WriteSortedLines(std::span<const CountedLine> lines, LineLayout layout, std::size_t memory_budget,
                      ThreadCount threads, FileWriter& output);
// The same for the held lines of a table without an index, sorted with equal ones next to
// each other, which are joined: a run of them is never cut between two groups.
void WriteSortedLines(std::span<const HeldLine> lines, LineLayout layout, std::size_t memory_budget,
                      ThreadCount threads, FileWriter& output);

// Puts the records of the lines, in the layout and ending in `line_end`, at `at`, which has
// room for all of them.
void PutLinesLaidOut(std::span<const CountedLine> lines, RecordLayout layout, std::string_view line_end, char* at);

// The records of one line, appended to the output.
void AppendLaidOut(FileWriter& output, LineLayout layout, std::string_view line, std::uint64_t count);

// Writes the merged lines it takes to the output in a layout, one line at a time.
class LaidOutLines final : public LineSink {
 public:
  LaidOutLines(FileWriter& output, LineLayout layout) : output_(output), layout_(layout) {}
  void AppendLine(std::string_view line, std::uint64_t count) override { AppendLaidOut(output_, layout_, line, count); }

 private:
  FileWriter& output_;
  LineLayout layout_;
};

}  // namespace morvak
