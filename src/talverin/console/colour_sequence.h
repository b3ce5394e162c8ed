// The ANSI SGR sequences that show the program's palette on a terminal. Foreground 0-7 are
// SGR 30-37, 8-15 are 90-97, 16-31 the same sixteen colours blinking; background 0-7 are
// 40-47, 8-15 are 100-107. Every colour sequence starts from SGR 0, so attributes the user's
// shell had set (bold, underline, blink) never show through.
#pragma once

#include <string>
#include <string_view>

namespace talverin {

// Back to the terminal's own defaults.
inline constexpr std::string_view kResetSequence = "\x1b[0m";

// REQUIRES: 0 <= foreground <= 31, 0 <= background <= 15.
std::string ColourSequence(int foreground, int background);

}  // namespace talverin
