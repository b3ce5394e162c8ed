// The palette as SGR sequences: each line one colour pair and the bytes the terminal gets.
#include "talverin/console/colour_sequence.h"

#include <gtest/gtest.h>

namespace talverin {
namespace {

struct ColourCase {
  int foreground;
  int background;
  const char* sequence;
};

TEST(ColourSequenceTest, MapsThePaletteOntoSgr) {
  const ColourCase cases[] = {
      {0, 0, "\x1b[0;30;40m"},    {7, 0, "\x1b[0;37;40m"},    {8, 0, "\x1b[0;90;40m"},
      {15, 0, "\x1b[0;97;40m"},   {16, 0, "\x1b[0;5;30;40m"}, {23, 0, "\x1b[0;5;37;40m"},
      {24, 0, "\x1b[0;5;90;40m"}, {31, 0, "\x1b[0;5;97;40m"}, {7, 7, "\x1b[0;37;47m"},
      {7, 8, "\x1b[0;37;100m"},   {7, 15, "\x1b[0;37;107m"},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(ColourSequence(c.foreground, c.background), c.sequence) << c.foreground << " on " << c.background;
  }
}

}  // namespace
}  // namespace talverin
