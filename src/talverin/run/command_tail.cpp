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

std::string TakeCommandTail(std::string_view raw_tail) {
  std::size_t start = 0;
  while (start < raw_tail.size() && raw_tail[start] == ' ') ++start;
  std::string tail;
  for (std::size_t i = start; i < raw_tail.size(); ++i) {
    const char c = raw_tail[i];
    if (c == '\r' || c == '\0') break;
    tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return tail;
}

}  // namespace talverin
