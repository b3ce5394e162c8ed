/*
 * Builds one escape sequence that sets blink, foreground and background together, mapping each
 * palette number to its SGR code.
 */
#include "talverin/console/colour_sequence.h"

namespace talverin {
namespace {

constexpr int kColoursPerPalette = 16;
constexpr int kDarkColours = 8;
constexpr int kDarkForeground = 30;
constexpr int kBrightForeground = 90;
constexpr int kDarkBackground = 40;
constexpr int kBrightBackground = 100;
constexpr std::string_view kBlink = "5;";

// With bases 30 and 90, colour 4 gives 34 and colour 12 gives 90 + 12 - 8 = 94.
int SgrColour(int colour, int dark_base, int bright_base) {
  return colour < kDarkColours ? dark_base + colour : bright_base + colour - kDarkColours;
}

}  // namespace

std::string ColourSequence(int foreground, int background) {
  // Foreground 20 blinks and reduces to 4, so on background 0 the parameters are 0;5;34;40.
  const bool blinking = foreground >= kColoursPerPalette;
  std::string sequence = "\x1b[0;";
  if (blinking) sequence += kBlink;
  sequence += std::to_string(SgrColour(foreground % kColoursPerPalette, kDarkForeground, kBrightForeground));
  sequence += ';';
  sequence += std::to_string(SgrColour(background % kColoursPerPalette, kDarkBackground, kBrightBackground));
  sequence += 'm';
  return sequence;
}

}  // namespace talverin
