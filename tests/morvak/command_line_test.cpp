// The command line: usage errors end with status 2 and one line on standard error naming the
// fault before any file is touched; help and version go to standard output, and fail with one
// line when it does not take them; every spelling of the options works, abbreviated, grouped
// or after the names, and "--" ends them; sizes parse with their suffixes.
#include <gtest/gtest.h>

#include "morvak/common/failure.h"
#include "morvak/options.h"
#include "morvak_runner.h"

namespace morvak::tests {
namespace {


// Each row runs the real program in a fresh directory, so no row can be affected by files an
// earlier one left. A fault must show in three ways at once: the status, the exact error text and
// an untouched output file.
TEST(MorvakCommandLineTest, UsageErrorsExitTwoAndTouchNothing) {
  struct BadLine {
    std::vector<std::string> arguments;
    const char* reason;  // what the one line on standard error says, before the hint
  };
  // Apart from its one fault each row is meant to be acceptable, so the reason can only come from
  // that fault. Abbreviations are reported by their full name ('--mem' as '--memory', '--cou' as
  // '--count'), while in a group such as '-ux' only the bad letter is named.
  const BadLine kBadLines[] = {
      {{"in", "out", "extra"}, "extra operand 'extra'"},
      {{"-m", "-o", "out", "in", "-", "-"}, "standard input '-' given more than once"},
      {{"-x", "in", "out"}, "invalid option '-x'"},
      {{"-ux", "in", "out"}, "invalid option '-x'"},
      {{"--colour", "in", "out"}, "unrecognized option '--colour'"},
      {{"-S", "lots", "in", "out"}, "invalid memory size 'lots'"},
      {{"--memory=12Q", "in", "out"}, "invalid memory size '12Q'"},
      {{"in", "out", "-S"}, "option '-S' requires an argument"},
      {{"in", "out", "--mem"}, "option '--memory' requires an argument"},
      {{"--temp-dir=", "in", "out"}, "empty temporary directory name"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--cou=2", "in", "out"}, "option '--count' doesn't allow an argument"},
      {{"-uc", "in", "out"}, "options '--unique' and '--count' exclude each other"},
      {{"--by-count", "in", "out"}, "option '--by-count' needs '--count'"},
      {{"-m", "in", "out"}, "option '--merge' needs '-o OUTPUT'"},
      {{"-o", "out", "in", "in"}, "several INPUTs need '--merge'"},
      {{"-o", "out", "-o", "other", "in"}, "several OUTPUTs given: 'out' and 'other'"},
  };
  for (const BadLine& bad : kBadLines) {
    TempDir dir;
    WriteFile(dir / "in", "b\r\na\r\n");
    // The output exists beforehand with text no sort of the input gives: a run that went ahead
    // would leave "a" and "b" here, and one that only opened it for writing would leave it empty.
    WriteFile(dir / "out", "old\r\n");
    const RunResult result = RunMorvak(bad.arguments, dir.path());
    EXPECT_EQ(result.exit_status, 2) << bad.reason;
    // The whole of standard error is compared, so a second line or a missing hint fails too.
    EXPECT_EQ(result.error_output, std::string("morvak: ") + bad.reason + " (try 'morvak --help')\n");
    EXPECT_TRUE(SameFile(dir / "out", "old\r\n")) << bad.reason;
  }
}

TEST(MorvakCommandLineTest, HelpAndVersionGoToStandardOutput) {
  for (const char* option : {"-h", "--help"}) {
    const RunResult result = RunMorvak({option});
    EXPECT_EQ(result.exit_status, 0);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix and leaves the rest of the help free to change.
    EXPECT_EQ(result.output.rfind("Usage: morvak [OPTION]... [INPUT [OUTPUT]]\n", 0), 0u) << option;
  }
  const RunResult version = RunMorvak({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.output.rfind("morvak ", 0), 0u);
}

// Standard output on a device that takes nothing, or closed: the help and the version are
// lost, and that is a failure of one line.
TEST(MorvakCommandLineTest, HelpAndVersionThatCannotBeWrittenFail) {
  struct Lost {
    const char* redirection;
    const char* reason;
  };
  for (const Lost lost : {Lost{">/dev/full", "No space left on device"}, Lost{">&-", "Bad file descriptor"}}) {
    for (const char* option : {"--help", "--version"}) {
      TempDir dir;
      RunOptions options;
      // The shell takes the argument after the script as $0, which keeps the program's path out of
      // the script text. With exec the program replaces the shell, so the status and the error
      // line checked below are its own.
      options.arguments = {"-c", std::string("exec \"$0\" ") + option + " " + lost.redirection, MorvakBinary()};
      options.working_directory = dir.path();
      const RunResult result = RunProgram("/bin/sh", options);
      EXPECT_EQ(result.error_output, std::string("morvak: cannot write standard output: ") + lost.reason + "\n")
          << option << lost.redirection;
      EXPECT_EQ(result.exit_status, 1) << option << lost.redirection;
      EXPECT_EQ(result.output, "");
      EXPECT_TRUE(ListDirectory(dir.path()).empty());
    }
  }
}

TEST(MorvakCommandLineTest, EverySpellingOfTheOptionsSorts) {
  // The two input lines differ, so even the rows with '-u' give the same output and one expected
  // text serves them all. In '-uS1M' the letter S takes the rest of the group as its value. Sizes
  // of 0 and 1 byte must still sort.
  const std::vector<std::vector<std::string>> kSpellings = {
      {"-S1M", "in", "out"},           {"-S", "1M", "in", "out"},    {"--memory=1m", "in", "out"},
      {"--memory", "2048k", "in", "out"}, {"--mem=1G", "in", "out"},  {"in", "out", "-S1M"},
      {"in", "-S", "1M", "out"},       {"-T.", "in", "out"},         {"-T", ".", "in", "out"},
      {"--temp-dir=.", "in", "out"},   {"--te", ".", "in", "out", "-S1G"},
      {"--", "in", "out"},             {"-uS1M", "in", "out"},      {"in", "out", "--un"},
      {"-S0", "in", "out"},            {"-S", "1", "in", "out"},
      {"-o", "out", "in"},             {"in", "--output=out"},      {"-oout", "in"},
  };
  for (const std::vector<std::string>& arguments : kSpellings) {
    TempDir dir;
    WriteFile(dir / "in", "b\r\na\r\n");
    const RunResult result = RunMorvak(arguments, dir.path());
    EXPECT_EQ(result.exit_status, 0) << arguments[0] << ": " << result.error_output;
    EXPECT_TRUE(SameFile(dir / "out", "a\r\nb\r\n")) << arguments[0];
  }
}

TEST(MorvakCommandLineTest, DoubleDashEndsTheOptionsSoNamesMayLookLikeThem) {
  TempDir dir;
  // The names are chosen to be harmful if misread: '-u' taken as an option would clash with
  // '--count' and end the run with status 2.
  WriteFile(dir / "-c", "b\r\nb\r\n");
  const RunResult result = RunMorvak({"--count", "--", "-c", "-u"}, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir / "-u", "      2 b\r\n"));
}

TEST(MorvakCommandLineTest, SizesParseWithSuffixes) {
  struct SizeCase {
    const char* text;
    // Unset means the text must be refused, which differs from 0, a valid size.
    std::optional<std::size_t> bytes;
  };
  // The last two rows overflow at different points: twenty nines are already past 64 bits, while
  // 20000000 fits until the T multiplies it by 2^40, giving about 2.2e19 against a limit of about
  // 1.8e19.
  const SizeCase kSizes[] = {
      {"100", 100},          {"1k", 1024},      {"64K", 64 * 1024},          {"3M", 3 << 20},
      {"2G", std::size_t{2} << 30}, {"1T", std::size_t{1} << 40}, {"", std::nullopt},  {"0", 0}, {"0K", 0},
      {"M", std::nullopt},   {"1MB", std::nullopt}, {"-1", std::nullopt},  {"99999999999999999999", std::nullopt},
      {"20000000T", std::nullopt},
  };
  // A size that does not parse is a usage error naming it.
  const auto memory_of = [](const std::string& text) -> std::optional<std::size_t> {
    try {
      return morvak::ParseOptions({"-S", text, "in", "out"}).memory_bytes;
    } catch (const morvak::Failure& failure) {
      // The kind is checked here because the unset result alone would let a failure of another
      // kind pass as a refused size.
      EXPECT_EQ(failure.kind(), morvak::FailureKind::kUsage) << text;
      return std::nullopt;
    }
  };
  for (const SizeCase& size : kSizes) EXPECT_EQ(memory_of(size.text), size.bytes) << size.text;
}

}  // namespace
}  // namespace morvak::tests
