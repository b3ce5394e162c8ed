// talverin with its standard output redirected: exactly the plain bytes of its console lines
// (and the sort command's) whatever the terminal type, and a run that goes on to its end when
// the system refuses those bytes (a full disk, a pipe nobody reads).
#include <gtest/gtest.h>

#include "run_fixture.h"

namespace talverin::tests {
namespace {

using RedirectedOutputTest = ConsoleRunTest;

TEST_F(RedirectedOutputTest, CompleteRunGivesThePlainBytes) {
  UseSort("#!/bin/sh\nprintf 'sort says\\r\\n'\ncp \"$1\" \"$2\"\n");
  RunOptions options;
  options.arguments = {"book.txt"};
  options.working_directory = work_.path();
  options.environment_overrides = Environment();
  const RunResult result = RunProgram(TalverinBinary(), options);

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "TALVERIN.EXE\r\nNumberOfWords&: 3 \r\nsort says\r\nCreating BOOK.WRD ...\r\n");
}

struct RefusingOutput {
  const char* name;
  const char* file;  // null: a pipe whose reading end is closed
};
void PrintTo(const RefusingOutput& c, std::ostream* os) { *os << c.name; }

class RefusedOutputTest : public ConsoleRunTest, public ::testing::WithParamInterface<RefusingOutput> {};

TEST_P(RefusedOutputTest, RunGoesOnToItsEnd) {
  TerminalRunOptions options = Options({"book.txt"});
  if (GetParam().file != nullptr) options.standard_output_file = GetParam().file;
  options.standard_output_to_closed_pipe = GetParam().file == nullptr;
  TerminalRun run(TalverinBinary(), options);
  const TerminalRunEnd end = run.WaitForEnd();

  EXPECT_EQ(end.exit_status, 0) << "signal " << end.signal;
  EXPECT_TRUE(SameFile(work_ / "BOOK.wrd", "one\r\ntwo\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Outputs, RefusedOutputTest,
                         ::testing::Values(RefusingOutput{"FullDisk", "/dev/full"},
                                           RefusingOutput{"ClosedPipe", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talverin::tests
