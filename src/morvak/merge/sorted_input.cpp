/*
 * Walks one merge input line by line, proving its order on the way. Next keeps a copy of the old
 * line, reads a record, has TakeCount split off the count when the layout is counted, and compares
 * the texts.
 */
#include "morvak/merge/sorted_input.h"

#include <limits>

#include "morvak/common/failure.h"

namespace morvak {
namespace {

constexpr char kBlank = ' ';

}  // namespace

SortedInput::SortedInput(std::unique_ptr<InputFile> file, const std::string& display_name, bool counted,
                         std::size_t block_size)
    : file_(std::move(file)),
      display_name_(display_name),
      counted_(counted),
      reader_(*file_, block_size, nullptr, file_->line_format()) {}

bool SortedInput::Next() {
  // Copied before the read, because the view in line_ is valid only until the reader moves on.
  previous_.assign(line_);
  std::string_view record;
  if (!reader_.ReadLine(record)) return false;
  ++line_number_;
  if (counted_) {
    TakeCount(record);
  } else {
    line_ = record;
  }
  // Equal neighbours pass; in counted layout the counts play no part in the comparison.
  if (line_number_ > 1 && line_ < previous_) {
    throw Failure(FailureKind::kRun, Quoted(display_name_) + " is not in order: line " + std::to_string(line_number_) +
                                         " sorts before line " + std::to_string(line_number_ - 1));
  }
  return true;
}

// Blanks, at least one digit, one blank, then the line's text (which may be empty or begin
// with blanks of its own). A count of 0, or one past 64 bits, is no count.
void SortedInput::TakeCount(std::string_view record) {
  std::size_t at = 0;
  while (at < record.size() && record[at] == kBlank) ++at;
  const std::size_t digits_begin = at;
  std::uint64_t count = 0;
  bool too_large = false;
  for (; at < record.size() && record[at] >= '0' && record[at] <= '9'; ++at) {
    const auto digit = static_cast<std::uint64_t>(record[at] - '0');
    // Tested before multiplying, since the product would wrap: after 1844674407370955161 a digit 5
    // still fits, a 6 does not.
    if (count > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) too_large = true;
    count = count * 10 + digit;
  }
  if (at == digits_begin || at == record.size() || record[at] != kBlank || count == 0 || too_large) {
    throw Failure(FailureKind::kRun, Quoted(display_name_) + " is not in counted layout: line " +
                                         std::to_string(line_number_) + " has no count and blank before its text");
  }
  count_ = count;
  // Skips exactly one blank, so "  3  a" gives count 3 and text " a".
  line_ = record.substr(at + 1);
}

}  // namespace morvak
