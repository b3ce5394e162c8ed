// talverin at a real pseudo-terminal: colours around its own lines and a reset at the end,
// none at all for a terminal type that takes no escapes, the key wait of a failure report
// (and no wait as soon as either standard handle is redirected), and Ctrl-C or Ctrl-\ typed
// while the sort command runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "run_fixture.h"

namespace talverin::tests {
namespace {

constexpr std::string_view kBannerColour = "\x1b[0;97;40m";
constexpr std::string_view kTextColour = "\x1b[0;37;40m";
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kPrompt = "Hit any key to return to system";
constexpr std::string_view kMissingInputReport = "\r\nFile not found in module TALVERIN at address 0C5E:";

// The lines of a complete run on book.txt, "one two two", with a sort command that says nothing.
const std::string kPlainRun = "TALVERIN.EXE\r\nNumberOfWords&: 3 \r\nCreating BOOK.WRD ...\r\n";
const std::string kColouredRun = std::string(kBannerColour) + "TALVERIN.EXE\r\n" + std::string(kTextColour) +
                                 "NumberOfWords&: 3 \r\nCreating BOOK.WRD ...\r\n" + std::string(kReset);

// A sort command that holds the FIFO "go" open, announces itself, then waits until the test
// writes a line into the FIFO.
constexpr std::string_view kWaitingSort =
    "#!/bin/sh\nexec 3<> go\nprintf 'sorting\\r\\n'\nread line <&3\ncp \"$1\" \"$2\"\n";

// Lets the waiting sort command go on: it holds the FIFO open, so the open cannot wait.
bool LetTheSortGoOn(const std::string& fifo) {
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool written = ::write(fd, "go\n", 3) == 3;
  ::close(fd);
  return written;
}

using TerminalTest = ConsoleRunTest;

struct TermCase {
  const char* term_setting;  // as an environment override
  bool coloured;
};
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.term_setting; }

class TerminalTypeTest : public TerminalTest, public ::testing::WithParamInterface<TermCase> {};

TEST_P(TerminalTypeTest, CompleteRunIsColouredOnlyWhereTheTerminalTakesEscapes) {
  TerminalRun run(TalverinBinary(), Options({"book.txt"}, GetParam().term_setting));
  const TerminalRunEnd end = run.WaitForEnd();
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(run.output(), GetParam().coloured ? kColouredRun : kPlainRun);
  EXPECT_TRUE(FileExists(work_ / "BOOK.wrd"));
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalTypeTest,
                         ::testing::Values(TermCase{"TERM=xterm", true}, TermCase{"TERM=linux", true},
                                           TermCase{"TERM=dumb", false}, TermCase{"TERM=", false},
                                           TermCase{"TERM", false}),
                         [](const auto& info) { return std::to_string(info.index); });

struct KeyCase {
  const char* name;
  std::string key;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyWaitTest : public TerminalTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyWaitTest, FailureWaitsForOneKeyTypedAfterThePromptAndRestoresTheMode) {
  // A key typed before the prompt, here before the program even starts (typed while it runs,
  // it could arrive after the prompt): thrown away, not taken as the answer.
  TerminalRunOptions options = Options({"missing.txt"});
  options.typed_before_start = "q";
  TerminalRun run(TalverinBinary(), options);
  ASSERT_TRUE(run.WaitForText(kPrompt)) << run.output();
  ASSERT_TRUE(run.WaitUntilBlockedReadingInput()) << "ended without a key after the prompt";
  run.Type(GetParam().key);
  const TerminalRunEnd end = run.WaitForEnd();

  EXPECT_EQ(end.exit_status, 255);
  // The terminal itself may echo the early key while the program still runs; no other 'q'
  // can appear in these lines.
  std::string out = run.output();
  std::erase(out, 'q');
  EXPECT_TRUE(out.starts_with(std::string(kBannerColour) + "TALVERIN.EXE\r\n")) << out;
  const std::size_t report = out.find(kMissingInputReport);
  ASSERT_NE(report, std::string::npos) << out;
  // The report is later text, in colour 7; its address is XXXX:XXXX, then the key wait.
  EXPECT_EQ(out.substr(report - kTextColour.size(), kTextColour.size()), kTextColour);
  EXPECT_EQ(out.substr(report + kMissingInputReport.size() + 4),
            "\r\n\r\n" + std::string(kPrompt) + "\r\n" + std::string(kReset));
  EXPECT_TRUE(SameMode(run.Mode(), run.ModeAtStart()));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyWaitTest,
                         ::testing::Values(KeyCase{"Letter", "z"}, KeyCase{"CtrlC", "\x03"},
                                           KeyCase{"CtrlBackslash", "\x1c"}, KeyCase{"Enter", "\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalTest, FailureWithOnlyStandardInputRedirectedIsShownWithoutAWait) {
  TerminalRunOptions options = Options({"missing.txt"});
  options.standard_input_file = "/dev/null";
  TerminalRun run(TalverinBinary(), options);
  const TerminalRunEnd end = run.WaitForEnd();

  EXPECT_EQ(end.exit_status, 255);
  EXPECT_NE(run.output().find(kMissingInputReport), std::string::npos) << run.output();
  EXPECT_EQ(run.output().find(kPrompt), std::string::npos);
  EXPECT_TRUE(run.output().ends_with("\r\n" + std::string(kReset)));
}

TEST_F(TerminalTest, FailureWithStandardOutputRedirectedPutsThePlainReportInTheFile) {
  TerminalRunOptions options = Options({"missing.txt"});
  options.standard_output_file = work_ / "console.out";
  TerminalRun run(TalverinBinary(), options);
  const TerminalRunEnd end = run.WaitForEnd();

  EXPECT_EQ(end.exit_status, 255);
  EXPECT_EQ(run.output(), "");
  const std::string file = ReadFile(work_ / "console.out");
  const std::string head = "TALVERIN.EXE\r\n" + std::string(kMissingInputReport);
  EXPECT_TRUE(file.starts_with(head)) << file;
  EXPECT_EQ(file.size(), head.size() + 4 + 2) << file;  // XXXX:XXXX, then CR LF
  EXPECT_TRUE(file.ends_with("\r\n"));
  EXPECT_EQ(file.find('\x1b'), std::string::npos);
}

struct SignalKeyCase {
  const char* name;
  std::string key;
  std::string echo;  // what the terminal shows once it has sent the signal
};
void PrintTo(const SignalKeyCase& c, std::ostream* os) { *os << c.name; }

class SignalKeyTest : public TerminalTest, public ::testing::WithParamInterface<SignalKeyCase> {};

TEST_P(SignalKeyTest, TypedWhileTheSortCommandRunsChangesNothing) {
  UseSort(kWaitingSort);
  ASSERT_EQ(::mkfifo((work_ / "go").c_str(), 0600), 0);
  TerminalRun run(TalverinBinary(), Options({"book.txt"}));
  ASSERT_TRUE(run.WaitForText("sorting\r\n")) << run.output();
  run.Type(GetParam().key);
  ASSERT_TRUE(run.WaitForText(GetParam().echo)) << run.output();
  ASSERT_TRUE(LetTheSortGoOn(work_ / "go"));
  const TerminalRunEnd end = run.WaitForEnd();

  EXPECT_EQ(end.exit_status, 0) << "signal " << end.signal;
  EXPECT_TRUE(run.output().ends_with("Creating BOOK.WRD ...\r\n" + std::string(kReset))) << run.output();
  EXPECT_TRUE(SameFile(work_ / "BOOK.wrd", "one\r\ntwo\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Keys, SignalKeyTest,
                         ::testing::Values(SignalKeyCase{"CtrlC", "\x03", "^C"},
                                           SignalKeyCase{"CtrlBackslash", "\x1c", "^\\"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talverin::tests
