// The command line: usage errors end with status 2 and one line on standard error before any
// file is touched; help and version go to standard output; every spelling of the options
// works; sizes parse with their suffixes.
#include <gtest/gtest.h>

#include "morvak/options.h"
#include "morvak_runner.h"

namespace talverin::testing {
namespace {

using morvak::ParseSize;

TEST(MorvakCommandLineTest, UsageErrorsExitTwoAndTouchNothing) {
  const std::vector<std::vector<std::string>> kBadLines = {
      {},
      {"in"},
      {"in", "out", "extra"},
      {"-x", "in", "out"},
      {"--colour", "in", "out"},
      {"-S", "lots", "in", "out"},
      {"--memory=0", "in", "out"},
      {"--memory=12Q", "in", "out"},
      {"in", "out", "-S"},
      {"--temp-dir=", "in", "out"},
      {"--help=yes"},
  };
  for (const std::vector<std::string>& arguments : kBadLines) {
    TempDir dir;
    WriteFile(dir / "in", "b\r\na\r\n");
    WriteFile(dir / "out", "old\r\n");
    const RunResult result = RunMorvak(arguments, dir.path());
    const std::string shown = arguments.empty() ? "(none)" : arguments[0];
    EXPECT_EQ(result.exit_status, 2) << shown;
    EXPECT_EQ(result.error_output.rfind("morvak: ", 0), 0u) << shown;
    EXPECT_EQ(result.error_output.find('\n'), result.error_output.size() - 1) << shown;
    EXPECT_EQ(ReadFile(dir / "out"), "old\r\n") << shown;
  }
}

TEST(MorvakCommandLineTest, HelpAndVersionGoToStandardOutput) {
  for (const char* option : {"-h", "--help"}) {
    const RunResult result = RunMorvak({option});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output.rfind("Usage: morvak [OPTION]... INPUT OUTPUT\n", 0), 0u) << option;
  }
  const RunResult version = RunMorvak({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.output.rfind("morvak ", 0), 0u);
}

TEST(MorvakCommandLineTest, EverySpellingOfTheOptionsSorts) {
  const std::vector<std::vector<std::string>> kSpellings = {
      {"-S1M"},          {"-S", "1M"},        {"--memory=1m"}, {"--memory", "2048k"},
      {"-T."},           {"-T", "."},         {"--temp-dir=."}, {"--temp-dir", ".", "-S1G"},
      {"--", "in", "out"},
  };
  for (std::vector<std::string> arguments : kSpellings) {
    TempDir dir;
    WriteFile(dir / "in", "b\r\na\r\n");
    if (arguments.back() != "out") {
      arguments.push_back("in");
      arguments.push_back("out");
    }
    const RunResult result = RunMorvak(arguments, dir.path());
    EXPECT_EQ(result.exit_status, 0) << arguments[0] << ": " << result.error_output;
    EXPECT_EQ(ReadFile(dir / "out"), "a\r\nb\r\n") << arguments[0];
  }
}

TEST(MorvakCommandLineTest, SizesParseWithSuffixes) {
  struct SizeCase {
    const char* text;
    std::optional<std::size_t> bytes;
  };
  const SizeCase kSizes[] = {
      {"100", 100},          {"1k", 1024},      {"64K", 64 * 1024},          {"3M", 3 << 20},
      {"2G", std::size_t{2} << 30}, {"1T", std::size_t{1} << 40}, {"", std::nullopt},  {"0", std::nullopt},
      {"M", std::nullopt},   {"1MB", std::nullopt}, {"-1", std::nullopt},  {"99999999999999999999", std::nullopt},
      {"20000000T", std::nullopt},
  };
  for (const SizeCase& size : kSizes) EXPECT_EQ(ParseSize(size.text), size.bytes) << size.text;
}

}  // namespace
}  // namespace talverin::testing
