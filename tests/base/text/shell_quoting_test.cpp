// A name quoted for a diagnostic: one line, no byte a terminal acts on, printable UTF-8 kept,
// and as a shell word the name again.
#include "base/text/shell_quoting.h"

#include <gtest/gtest.h>

namespace text {
namespace {

struct QuotingCase {
  const char* name;
  std::string bytes;
  std::string always;       // Quotes::kAlways
  std::string when_needed;  // Quotes::kWhenNeeded
};
void PrintTo(const QuotingCase& c, std::ostream* os) { *os << c.name; }

const QuotingCase kCases[] = {
    {"Plain", "BOOK.uw", "'BOOK.uw'", "BOOK.uw"},
    {"Path", "/home/a/x-y_z%+,:=@.txt", "'/home/a/x-y_z%+,:=@.txt'", "/home/a/x-y_z%+,:=@.txt"},
    {"Empty", "", "''", "''"},
    {"Blank", "my book.txt", "'my book.txt'", "'my book.txt'"},
    {"ShellCharacters", "b*.txt$(x)", "'b*.txt$(x)'", "'b*.txt$(x)'"},
    {"Backslash", "a\\eb", "'a\\eb'", "'a\\eb'"},
    {"SingleQuote", "it's", "'it'\\''s'", "'it'\\''s'"},
    {"OnlyASingleQuote", "'", "\\'", "\\'"},
    {"Newline", "a\nb", "'a'$'\\n''b'", "'a'$'\\n''b'"},
    {"TitleSequence", "\x1b]0;PWNED\a\x1b[31mred", "$'\\e'']0;PWNED'$'\\a\\e''[31mred'",
     "$'\\e'']0;PWNED'$'\\a\\e''[31mred'"},
    {"EveryNamedEscape", "\a\b\t\n\v\f\r\x1b", "$'\\a\\b\\t\\n\\v\\f\\r\\e'", "$'\\a\\b\\t\\n\\v\\f\\r\\e'"},
    {"OtherControls", std::string("\0\x01\x1f\x7f", 4), "$'\\x00\\x01\\x1f\\x7f'", "$'\\x00\\x01\\x1f\\x7f'"},
    {"LoneCsiByte", "a\x9b" "2J", "'a'$'\\x9b''2J'", "'a'$'\\x9b''2J'"},
    {"C1InUtf8", "a\xc2\x9b" "b", "'a'$'\\xc2\\x9b''b'", "'a'$'\\xc2\\x9b''b'"},
    {"PrintableUtf8", "\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80.txt", "'\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80.txt'",
     "\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80.txt"},
    {"NoBreakSpaceIsPrintable", "a\xc2\xa0" "b", "'a\xc2\xa0" "b'", "a\xc2\xa0" "b"},
    // A continuation byte 0x9B inside a valid character is that character's, not a CSI.
    {"CsiByteInsideACharacter", "\xe2\x9b\x84", "'\xe2\x9b\x84'", "\xe2\x9b\x84"},
    {"InvalidUtf8", "a\xff\xc3(b", "'a'$'\\xff\\xc3''(b'", "'a'$'\\xff\\xc3''(b'"},
    {"TruncatedCharacter", "a\xe2\x82", "'a'$'\\xe2\\x82'", "'a'$'\\xe2\\x82'"},
    {"OverlongForm", "\xc0\xaf\xe0\x80\xaf", "$'\\xc0\\xaf\\xe0\\x80\\xaf'", "$'\\xc0\\xaf\\xe0\\x80\\xaf'"},
    {"Surrogate", "\xed\xa0\x80", "$'\\xed\\xa0\\x80'", "$'\\xed\\xa0\\x80'"},
    {"PastTheLastCodePoint", "\xf4\x90\x80\x80", "$'\\xf4\\x90\\x80\\x80'", "$'\\xf4\\x90\\x80\\x80'"},
};

class ShellQuoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(ShellQuoting, EscapesWhatATerminalActsOnAndKeepsTheRest) {
  const QuotingCase& c = GetParam();
  EXPECT_EQ(ShellQuoted(c.bytes, Quotes::kAlways), c.always);
  EXPECT_EQ(ShellQuoted(c.bytes, Quotes::kWhenNeeded), c.when_needed);
}

INSTANTIATE_TEST_SUITE_P(EachKindOfByte, ShellQuoting, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No byte below 0x20, DEL or C1 byte outside a valid character ever passes, whatever the name.
TEST(ShellQuotingEveryByte, NoControlByteSurvives) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; second += 7) {
      const std::string name = {static_cast<char>(first), static_cast<char>(second), 'x'};
      const std::string quoted = ShellQuoted(name, Quotes::kWhenNeeded);
      for (const char byte : quoted) {
        const auto value = static_cast<unsigned char>(byte);
        ASSERT_FALSE(value < 0x20 || value == 0x7F) << first << " " << second << ": " << quoted;
      }
      // A byte 0x80 to 0x9F may stand only as the continuation of a character before it.
      for (std::size_t i = 0; i < quoted.size(); ++i) {
        const auto value = static_cast<unsigned char>(quoted[i]);
        if (value >= 0x80 && value <= 0x9F) {
          ASSERT_GT(i, 0u);
          ASSERT_GE(static_cast<unsigned char>(quoted[i - 1]), 0xC3u) << first << " " << second;
        }
      }
    }
  }
}

}  // namespace
}  // namespace text
