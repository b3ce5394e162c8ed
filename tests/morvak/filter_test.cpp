// The sort command as a filter, run through real pipes: "-" and missing operands stand for the
// standard streams, with -o and in a merge too; standard input read from a pipe or from
// the middle of a file sorts as the file would, spilled too, and leaves no copy behind; a
// failure of standard input or of its copy is one line and status 1, and a closed pipe ends it
// by SIGPIPE.
#include <sys/stat.h>

#include <csignal>
#include <optional>

#include <gtest/gtest.h>

#include "morvak_runner.h"

namespace morvak::tests {
namespace {

constexpr char kIn[] = "pear\r\napple\r\npear\r\n";  // its first line is 6 bytes
constexpr char kMore[] = "fig\r\nzz";                 // no line end after the last line
constexpr char kOld[] = "old\r\n";

// Runs a bash command line in `dir`, with $MORVAK naming the built program.
RunResult RunShell(const std::string& command, const std::string& dir, std::vector<std::string> environment = {},
                   std::optional<rlim_t> file_size_limit = std::nullopt) {
  RunOptions options;
  options.arguments = {"-c", command};
  options.working_directory = dir;
  environment.push_back("MORVAK=" + MorvakBinary());
  options.environment_overrides = environment;
  options.file_size_limit = file_size_limit;
  return RunProgram("/bin/bash", options);
}

TEST(MorvakFilterTest, DashAndMissingNamesStandForTheStandardStreams) {
  struct Case {
    const char* command;
    const char* written_to;  // "" for standard output
    const char* expected;
  };
  const Case kCases[] = {
      {"cat in | $MORVAK - -", "", "apple\r\npear\r\npear\r\n"},
      {"cat in | $MORVAK -", "", "apple\r\npear\r\npear\r\n"},
      {"cat in | $MORVAK", "", "apple\r\npear\r\npear\r\n"},
      {"$MORVAK < in", "", "apple\r\npear\r\npear\r\n"},
      {"cat in | $MORVAK - out", "out", "apple\r\npear\r\npear\r\n"},
      {"cat in | $MORVAK more", "", "fig\r\nzz\r\n"},
      {"cat in | $MORVAK more -", "", "fig\r\nzz\r\n"},
      {"cat in | $MORVAK -o out", "out", "apple\r\npear\r\npear\r\n"},
      {"cat in | $MORVAK -o - more", "", "fig\r\nzz\r\n"},
      // A merge reads standard input as it comes, among its other INPUTs.
      {"cat more | $MORVAK -m -o out - more", "out", "fig\r\nfig\r\nzz\r\nzz\r\n"},
      {"$MORVAK in | $MORVAK -m -u --output=- more -", "", "apple\r\nfig\r\npear\r\nzz\r\n"},
      {"$MORVAK -c in | $MORVAK -m -c -o out -", "out", "      1 apple\r\n      2 pear\r\n"},
      {"cat in | $MORVAK -c --by-count", "", "      2 pear\r\n      1 apple\r\n"},
      // Standard input read from the middle of a regular file: only what is left of it.
      {"(dd bs=6 count=1 of=/dev/null status=none; $MORVAK) < in", "", "apple\r\npear\r\n"},
      {"(dd bs=6 count=1 of=/dev/null status=none; $MORVAK -u - out) < in", "out", "apple\r\npear\r\n"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "in", kIn);
    WriteFile(dir / "more", kMore);
    WriteFile(dir / "out", kOld);
    const RunResult result = RunShell(c.command, dir.path());
    EXPECT_EQ(result.exit_status, 0) << c.command << ": " << result.error_output;
    EXPECT_EQ(result.error_output, "") << c.command;
    const bool to_file = *c.written_to != '\0';
    EXPECT_TRUE(SameBytes(to_file ? ReadFile(dir / c.written_to) : result.output, c.expected)) << c.command;
    if (!to_file) {
      EXPECT_TRUE(SameFile(dir / "out", kOld)) << c.command;
    }
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in", "more", "out"})) << c.command;
  }
}

TEST(MorvakFilterTest, PipedInputSortsAsTheFileDoesInEveryModeSpilledToo) {
  struct Size {
    std::size_t lines;
    const char* memory;
  };
  // Large enough to be cut into pieces once copied; or spilled many times in 64K, so that the
  // spills are merged in several passes.
  const Size kSizes[] = {{600000, ""}, {20000, "-S 64K"}};
  for (const Size& size : kSizes) {
    TempDir dir;
    const std::vector<std::string> lines = GeneratedLines(size.lines, 27);
    WriteFile(dir / "in", JoinedWithCrLf(lines));
    ASSERT_EQ(::mkdir((dir / "tmp").c_str(), 0700), 0);
    for (const char* mode : {"", "-u", "-c", "-c --by-count"}) {
      const std::string options = std::string(mode) + " " + size.memory;
      const RunResult from_file = RunShell("$MORVAK " + options + " in file.out", dir.path());
      ASSERT_EQ(from_file.exit_status, 0) << options << ": " << from_file.error_output;
      const std::string expected = ReadFile(dir / "file.out");
      if (*mode == '\0') {
        EXPECT_TRUE(SameBytes(expected, SortedWithCrLf(lines))) << options;
      }
      // The copy goes to $TMPDIR for standard output, and to -T when given.
      const RunResult piped = RunShell("cat in | $MORVAK " + options, dir.path(), {"TMPDIR=" + (dir / "tmp")});
      EXPECT_EQ(piped.exit_status, 0) << options << ": " << piped.error_output;
      EXPECT_TRUE(SameBytes(piped.output, expected)) << options;
      const RunResult to_file = RunShell("cat in | $MORVAK -T tmp " + options + " - pipe.out", dir.path());
      EXPECT_EQ(to_file.exit_status, 0) << options << ": " << to_file.error_output;
      EXPECT_TRUE(SameBytes(ReadFile(dir / "pipe.out"), expected)) << options;
      EXPECT_EQ(ListDirectory(dir / "tmp"), std::vector<std::string>{}) << options;
    }
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"file.out", "in", "pipe.out", "tmp"}));
  }
}

TEST(MorvakFilterTest, FailuresOfTheStandardStreamsAndTheCopyAreOneLine) {
  struct Case {
    const char* command;
    int exit_status;
    const char* line;  // the whole of standard error
    std::optional<rlim_t> file_size_limit;
  };
  const Case kCases[] = {
      {"$MORVAK - out < .", 1, "morvak: cannot read '-': Is a directory\n", std::nullopt},
      // A closed standard handle fails as closed; no file opened later stands in for it.
      {"$MORVAK - out <&-", 1, "morvak: cannot read '-': Bad file descriptor\n", std::nullopt},
      {"$MORVAK -m -o out in - <&-", 1, "morvak: cannot read '-': Bad file descriptor\n", std::nullopt},
      {"$MORVAK in - >&-", 1, "morvak: cannot write '-': Bad file descriptor\n", std::nullopt},
      {"cat in | TMPDIR=missing $MORVAK", 1, "morvak: cannot create temporary file in 'missing': No such file or directory\n",
       std::nullopt},
      {"cat in | $MORVAK -T missing - out", 1,
       "morvak: cannot create temporary file in 'missing': No such file or directory\n", std::nullopt},
      {"cat in | $MORVAK - out", 1, "morvak: cannot write temporary file in '.': File too large\n", 64 * 1024},
      // A reader that stops early ends the sort as it ends any filter, silently by SIGPIPE.
      {"$MORVAK in - | head -c 1 > /dev/null; exit ${PIPESTATUS[0]}", 128 + SIGPIPE, "", std::nullopt},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    // More than a pipe holds, so a reader that stops early leaves the writer with more to write.
    WriteFile(dir / "in", JoinedWithCrLf(GeneratedLines(100000, 4)));
    WriteFile(dir / "out", kOld);
    const RunResult result = RunShell(c.command, dir.path(), {}, c.file_size_limit);
    EXPECT_EQ(result.exit_status, c.exit_status) << c.command;
    EXPECT_EQ(result.error_output, c.line) << c.command;
    EXPECT_TRUE(SameFile(dir / "out", kOld)) << c.command;
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in", "out"})) << c.command;
  }
}

}  // namespace
}  // namespace morvak::tests
