/*
 * Joins the program's arguments into one raw string, then trims, cuts and upper-cases it into the
 * command tail, and words a hint for a tail that looks like an option.
 */
#include "talverin/run/command_tail.h"

namespace talverin {

std::string JoinArguments(int argc, const char* const* argv) {
  std::string raw;
  for (int i = 1; i < argc; ++i) {
    raw += ' ';
    raw += argv[i];
  }
  return raw;
}

std::string TypedCommandTail(std::string_view raw_tail) {
  std::size_t start = 0;
  while (start < raw_tail.size() && raw_tail[start] == ' ') ++start;
  // The length 2 keeps the NUL in the search set; without it the view would end before the NUL and
  // only a CR would cut the tail.
  const std::size_t end = raw_tail.find_first_of(std::string_view("\r\0", 2), start);
  return std::string(raw_tail.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string TakeCommandTail(std::string_view raw_tail) {
  std::string tail = TypedCommandTail(raw_tail);
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return tail;
}

std::string OptionsHint(const Failure& failure, std::string_view command_tail) {
  if (failure.operation() != Operation::kOpenTextFile || !command_tail.starts_with('-')) return {};
  return "; talverin takes no options: its arguments name the text file, see talverin(1)";
}

}  // namespace talverin
