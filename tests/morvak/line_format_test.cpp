// The sort command reads lines by the word-list builder's rules and writes them sorted, each
// ending in CR LF: one case per line-format rule, input bytes against exact output bytes.
#include <gtest/gtest.h>

#include "morvak_runner.h"

namespace morvak::tests {
namespace {

// Raw input bytes with the exact bytes the sort must write. Both are std::string, not C strings,
// because some cases hold NUL bytes.
struct FormatCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Inputs with a NUL pass an explicit length, since a plain literal would stop at the first one.
// Literals are split after \x1a so that a following letter such as c is not read as another hex
// digit. In "x\r\0\ny" the CR ends "x", and the dropped NUL keeps the LF from joining that line
// end, so the LF opens the next line, "\ny".
const FormatCase kCases[] = {
    {"EmptyInput", "", ""},
    {"CrLfLines", "b\r\na\r\n", "a\r\nb\r\n"},
    {"CrAloneEndsLine", "b\ra\r", "a\r\nb\r\n"},
    {"LoneLfStaysInLine", "b\na\r\nab\r\n", "ab\r\nb\na\r\n"},
    {"CrAfterKeptLfStaysInLine", "x\n\ry\r\nx\r\n", "x\r\nx\n\ry\r\n"},
    {"NulDropped", std::string("b\0a\r\n\0\r\n", 7), "\r\nba\r\n"},
    {"OnlyNulIsOneEmptyLine", std::string("\0\0", 2), "\r\n"},
    {"NulAfterLastLineEndIsAnEmptyLine", std::string("abc\r\n\0", 6), "\r\nabc\r\n"},
    {"NulKeepsCrAndLfApart", std::string("x\r\0\ny", 5), "\ny\r\nx\r\n"},
    {"CtrlZEndsData", "b\r\na\x1a" "c\r\n", "a\r\nb\r\n"},
    {"CtrlZFirstIsEmpty", "\x1a" "a\r\n", ""},
    {"CtrlZAfterLineEnd", "b\r\n\x1a", "b\r\n"},
    {"EmptyLinesKept", "\r\n\r\na\r\n\r", "\r\n\r\n\r\na\r\n"},
    {"LastLineWithoutEnd", "b\r\na", "a\r\nb\r\n"},
    {"PrefixSortsFirst", "abc\r\nab\r\nabcd\r\na\r\n", "a\r\nab\r\nabc\r\nabcd\r\n"},
    {"LongSharedBeginnings", "abcdefghijklmnopq2\r\nabcdefghijklmnopq\r\nabcdefghijklmnopq1\r\nabcdefgh\r\n",
     "abcdefgh\r\nabcdefghijklmnopq\r\nabcdefghijklmnopq1\r\nabcdefghijklmnopq2\r\n"},
    {"HighBytesAfterAscii", "\xff\r\n\x80\r\nz\r\n\x7f\r\n", "z\r\n\x7f\r\n\x80\r\n\xff\r\n"},
    {"RepeatsAllKept", "b\r\na\r\nb\r\na\r\nb\r\n", "a\r\na\r\nb\r\nb\r\nb\r\n"},
    {"CrLfSplitStaysOneLineEnd", "a\r\n\nb\r\n", "\nb\r\na\r\n"},
};

// Cases show by name in test listings, not as raw bytes.
void PrintTo(const FormatCase& format_case, std::ostream* out) { *out << format_case.name; }

// The fixture holds no state: a case comes in through GetParam() and works in a directory of its
// own.
class MorvakLineFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MorvakLineFormatTest, WritesExactBytes) {
  TempDir dir;
  WriteFile(dir / "in", GetParam().input);
  const RunResult result = RunMorvak({dir / "in", dir / "out"});
  ASSERT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir / "out", GetParam().expected));
  // A warning would leave the exit status at 0, so silence is checked on its own.
  EXPECT_EQ(result.error_output, "");
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique, so a
// new case needs a name like "EmptyInput".
INSTANTIATE_TEST_SUITE_P(Cases, MorvakLineFormatTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

}  // namespace
}  // namespace morvak::tests
