#include "talverin/console/console.h"

#include "base/lines/line_ends.h"
#include "base/platform/standard_streams.h"
#include "base/platform/terminal.h"
#include "talverin/console/colour_sequence.h"

namespace talverin {
namespace {

// Terminal types that take no escape sequences.
inline constexpr std::string_view kDumbTerminal = "dumb";

OutputMode ModeOf(int fd) { return platform::IsTerminal(fd) ? OutputMode::kDisplay : OutputMode::kRedirected; }

bool TerminalShowsColours() {
  const std::optional<std::string> type = platform::TerminalType();
  return type && !type->empty() && *type != kDumbTerminal;
}

// A signed count as the console shows it: a blank or "-", the digits, a blank.
std::string RenderNumber(std::int64_t value) {
  // Work on the magnitude as unsigned, so the most negative value needs no special case.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::string rendered(1, value < 0 ? '-' : ' ');
  while (count > 0) rendered += digits[--count];
  rendered += ' ';
  return rendered;
}

}  // namespace

Console Console::FromStandardHandles() {
  ConsoleModes modes;
  modes.output = ModeOf(platform::kStandardOutput);
  modes.input = ModeOf(platform::kStandardInput);
  modes.shows_colours = modes.output == OutputMode::kDisplay && TerminalShowsColours();
  return Console(modes);
}

void Console::SetForeground(int colour) { foreground_ = colour; }

void Console::Write(std::string_view text) { WritePlain(text); }

void Console::WriteLine(std::string_view text) {
  std::string line(text);
  line += lines::kLineEnd;
  WritePlain(line);
}

void Console::WriteNumberLine(std::int64_t value) { WriteLine(RenderNumber(value)); }

void Console::WritePlain(std::string_view bytes) {
  // The colour goes out with the text it belongs to, so every text is still one write and
  // the terminal never shows a byte of the program's in a colour other than the current one.
  if (modes_.shows_colours && shown_foreground_ != foreground_) {
    std::string coloured = ColourSequence(foreground_, kBackground);
    coloured += bytes;
    shown_foreground_ = foreground_;
    platform::WriteIgnoringRefusal(platform::kStandardOutput, coloured);
    return;
  }
  platform::WriteIgnoringRefusal(platform::kStandardOutput, bytes);
}

void Console::Finish() {
  if (shown_foreground_ == kNoColourShown) return;
  shown_foreground_ = kNoColourShown;
  platform::WriteIgnoringRefusal(platform::kStandardOutput, kResetSequence);
}

bool Console::AtTerminal() const {
  return modes_.output == OutputMode::kDisplay && modes_.input == OutputMode::kDisplay;
}

}  // namespace talverin
