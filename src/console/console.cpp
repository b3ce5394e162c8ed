/*
 * Renders numbers and line ends into bytes, which all reach standard output through WritePlain.
 */
#include "console/console.h"

#include "platform/standard_streams.h"

namespace talverin {

inline constexpr std::string_view kLineEnd = "\r\n";

std::string RenderNumber(std::int64_t value) {
  // Work on the magnitude as unsigned, so the most negative value needs no special case.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // The magnitude is at most 2^63, which has 19 digits, so the buffer cannot overflow.
  char digits[24];
  int count = 0;
  // Digits come out lowest first, so 120 is stored as 0, 2, 1 and read back in reverse; testing
  // last lets 0 still yield one digit.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::string rendered(1, value < 0 ? '-' : ' ');
  while (count > 0) rendered += digits[--count];
  rendered += ' ';
  return rendered;
}

Console Console::FromStandardHandles() {
  return Console(platform::IsTerminal(platform::kStandardOutput) ? OutputMode::kDisplay : OutputMode::kRedirected);
}

void Console::SetForeground(int /*colour*/) {}

void Console::Write(std::string_view text) { WritePlain(text); }

void Console::WriteLine(std::string_view text) {
  // Joined first, so the text and its line end go out in a single write call.
  std::string line(text);
  line += kLineEnd;
  WritePlain(line);
}

void Console::WriteNumberLine(std::int64_t value) { WriteLine(RenderNumber(value)); }

void Console::WritePlain(std::string_view bytes) {
  platform::WriteIgnoringRefusal(platform::kStandardOutput, bytes);
}

}  // namespace talverin
