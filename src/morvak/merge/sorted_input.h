// One input of a merge: a file whose lines are in byte order already, read one line at a time
// in the line format of every other input. Each line is checked to sort no lower than the
// line before it; in counted layout (as `-c` writes it: a count, right-aligned, a blank, the
// line) each line's count is taken apart from its text, and the texts must be in order. An
// input out of order, or a line not in counted layout, throws a Failure that names the input
// and the line's number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/lines/line_reader.h"
#include "morvak/common/progress.h"
#include "morvak/planning/input_file.h"

namespace morvak {

class SortedInput {
 public:
  SortedInput(std::unique_ptr<InputFile> file, const std::string& display_name, bool counted, std::size_t block_size);
  SortedInput(const SortedInput&) = delete;
  SortedInput& operator=(const SortedInput&) = delete;

  // Steps to the next line; false at the end of the data.
  bool Next();
  // The current line's text, valid until the next call of Next.
  std::string_view line() const { return line_; }
  // How often the current line occurred: its count in counted layout, else 1.
  std::uint64_t count() const { return count_; }

 private:
  void TakeCount(std::string_view record);

  std::unique_ptr<InputFile> file_;
  std::string display_name_;
  bool counted_;
  lines::LineReader reader_;
  std::string_view line_;
  std::string previous_;
  std::uint64_t count_ = 1;
  std::uint64_t line_number_ = 0;
};

}  // namespace morvak
