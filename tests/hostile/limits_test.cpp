// Inputs at the limits a run keeps: lines just under and at the longest a text can hold, words
// just under and past what the text store holds beside their line, and a 2 GB line, which
// must end the run with "Illegal function call" once its first 32,767 bytes are read, in
// little memory, however much more there is. And a limit on processes that leaves a large
// text no threads to be scanned on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "e2e_fixture.h"
#include "fault_fixture.h"

namespace talverin::tests {
namespace {

struct LimitCase {
  const char* name;
  std::string text;
  std::string output;    // the report's address masked
  std::string unsorted;  // the unsorted word file afterwards
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// A line of `length` bytes: a word, then blanks.
std::string LineOf(std::size_t length, const std::string& word = "word") {
  return word + std::string(length - word.size(), ' ');
}

// The lines of a written file, without their CR LF.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

const std::string kBefore = "Before\r\n";
const std::string kAfter = "\r\nAfter\r\n";
const std::string kComplete = kBanner + Count(3) + Creating("W.WRD");
const std::string kTooLong = kBanner + Report("Illegal function call");
const std::string kNoStore = kBanner + Report("Out of string space");

// With the command tail W.TXT (9 bytes of the store) and a line of 32,766 bytes (32,770), a
// word and its lower-cased copy may take 32,741 bytes: 16,366 letters each. A word alone on
// its line, line, word and copy each costing its length and 4, may have 21,833 letters.
std::vector<LimitCase> Limits() {
  const std::string nul_line = [] {
    std::string line;
    for (int i = 0; i < 10000; ++i) line += std::string("ab ", 3) + '\0';
    return line + std::string(32766 - 30000, 'x');
  }();
  std::string nul_words = "before\r\n";
  for (int i = 0; i < 10000; ++i) nul_words += "ab\r\n";
  nul_words += std::string(32766 - 30000, 'x') + "\r\nafter\r\n";
  return {
      {"LineOf32765", kBefore + LineOf(32765) + kAfter, kComplete, "before\r\nword\r\nafter\r\n"},
      {"LineOf32766", kBefore + LineOf(32766) + kAfter, kComplete, "before\r\nword\r\nafter\r\n"},
      {"LineOf32767", kBefore + LineOf(32767) + kAfter, kTooLong, "before\r\n"},
      {"LastLineOf32766WithoutLineEnd", kBefore + LineOf(32766), kBanner + Count(2) + Creating("W.WRD"),
       "before\r\nword\r\n"},
      {"LastLineOf32767WithoutLineEnd", kBefore + LineOf(32767), kTooLong, "before\r\n"},
      {"LineFeedsCountAsLineBytes", kBefore + std::string(32767, '\n') + kAfter, kTooLong, "before\r\n"},
      // NUL bytes are dropped before they are counted: 40,000 bytes read, a line of 32,766.
      {"NulBytesDoNotCount", kBefore + nul_line + kAfter, kBanner + Count(10003) + Creating("W.WRD"), nul_words},
      {"WordOf16366InTheLongestLine", kBefore + LineOf(32766, std::string(16366, 'Q')) + kAfter, kComplete,
       "before\r\n" + std::string(16366, 'q') + "\r\nafter\r\n"},
      {"WordOf16367InTheLongestLine", kBefore + LineOf(32766, std::string(16367, 'Q')) + kAfter, kNoStore,
       "before\r\n"},
      {"WordOf21834AloneOnItsLine", kBefore + std::string(21834, 'Q') + kAfter, kNoStore, "before\r\n"},
      // Each line gives its share of the store back: three words that each fill it exactly.
      {"ThreeWordsThatEachFillTheStore",
       std::string(21833, 'a') + "\r\n" + std::string(21833, 'b') + "\r\n" + std::string(21833, 'c') + "\r\n",
       kComplete, std::string(21833, 'a') + "\r\n" + std::string(21833, 'b') + "\r\n" + std::string(21833, 'c') + "\r\n"},
  };
}

class AtTheLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(AtTheLimits, RunEndsAsTheLimitSays) {
  const LimitCase& c = GetParam();
  TempDir work;
  WriteFile(work / "w.txt", c.text);
  RealSort sort;
  const RunResult result = RunProgram(TalverinBinary(), sort.In(work.path(), {"w.txt"}));
  EXPECT_EQ(WithoutAddress(result.output), c.output);
  const bool complete = c.output.find(" in module ") == std::string::npos;
  EXPECT_EQ(result.exit_status, complete ? 0 : 255);
  EXPECT_TRUE(SameBytes(ReadFile(work / "W.uw"), c.unsorted));
  if (complete) {
    std::vector<std::string> words = LinesOf(c.unsorted);
    std::sort(words.begin(), words.end());
    EXPECT_TRUE(SameBytes(ReadFile(work / "W.sw"), Lines(words)));
    words.erase(std::unique(words.begin(), words.end()), words.end());
    EXPECT_TRUE(SameBytes(ReadFile(work / "W.wrd"), Lines(words)));
  }
  const std::vector<std::string> made = complete ? std::vector<std::string>{"W.sw", "W.uw", "W.wrd", "w.txt"}
                                                : std::vector<std::string>{"W.uw", "w.txt"};
  EXPECT_EQ(ListDirectory(work.path()), made);
  EXPECT_TRUE(SameBytes(ReadFile(work / "w.txt"), c.text));
}

INSTANTIATE_TEST_SUITE_P(Lines, AtTheLimits, ::testing::ValuesIn(Limits()),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr long long kTwoGigabytes = 2LL << 30;
// Far above the program's own needs, far below the line it would hold if it kept reading.
#ifdef TALVERIN_SANITIZED
constexpr long kMostKilobytes = 256 * 1024;
#else
constexpr long kMostKilobytes = 32 * 1024;
#endif

// LF-ended text with no CR at all: one line.
std::string LfText(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "line of text\n";
  return text.substr(0, size);
}

// A sparse file: 1 MB of text, then a hole up to 2 GB. The hole reads as NUL bytes, which
// would be dropped, but the run never gets that far.
TEST(TwoGigabyteLine, SparseFileEndsTheRunAtOnceInLittleMemory) {
  TempDir work;
  WriteFile(work / "big.txt", LfText(1 << 20));
  ASSERT_EQ(::truncate((work / "big.txt").c_str(), kTwoGigabytes), 0);
  RealSort sort;
  Background run(TalverinBinary(), sort.In(work.path(), {"big.txt"}));
  rusage usage{};
  const RunResult result = run.Wait(&usage);
  EXPECT_EQ(WithoutAddress(result.output), kTooLong);
  EXPECT_EQ(result.exit_status, 255);
  EXPECT_LT(usage.ru_maxrss, kMostKilobytes);
  EXPECT_TRUE(SameFile(work / "BIG.uw", ""));
  EXPECT_EQ(SizeOf(work / "big.txt"), kTwoGigabytes);
  EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"BIG.uw", "big.txt"}));
}

// A FIFO fed 2 GB by a child: the run stops reading after its first line's 32,767 bytes, and
// the child's writes fail once it has gone, long before the 2 GB are through.
TEST(TwoGigabyteLine, FifoFedTwoGigabytesEndsTheRunAtOnceInLittleMemory) {
  TempDir work;
  MakeFifo(work / "big.txt");
  RealSort sort;
  Background run(TalverinBinary(), sort.In(work.path(), {"big.txt"}));
  const pid_t feeder = ::fork();
  ASSERT_GE(feeder, 0);
  if (feeder == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    const int fd = ::open((work / "big.txt").c_str(), O_WRONLY);
    const std::string chunk = LfText(1 << 16);
    long long sent = 0;
    while (sent < kTwoGigabytes && fd >= 0) {
      const ssize_t n = ::write(fd, chunk.data(), chunk.size());
      if (n <= 0) break;
      sent += n;
    }
    WriteFile(work / "sent", std::to_string(sent));
    ::_exit(0);
  }
  rusage usage{};
  const RunResult result = run.Wait(&usage);
  int status = 0;
  ::waitpid(feeder, &status, 0);
  EXPECT_EQ(WithoutAddress(result.output), kTooLong);
  EXPECT_EQ(result.exit_status, 255);
  EXPECT_LT(usage.ru_maxrss, kMostKilobytes);
  EXPECT_TRUE(SameFile(work / "BIG.uw", ""));
  EXPECT_LT(std::stoll(ReadFile(work / "sent")), 64LL << 20);
}

// A user of its own, with no account, that no other test runs as: a limit on its processes
// counts only the run's.
constexpr uid_t kScanUser = 61093;

// The tasks (processes and their threads) of the machine whose real user is `uid`: the ones
// a limit on that user's processes counts. A task that ends while it is looked at is not.
int TasksOf(uid_t uid) {
  int tasks = 0;
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    for (const auto& task : std::filesystem::directory_iterator(process.path() / "task", error)) {
      struct stat status {};
      if (::stat(task.path().c_str(), &status) == 0 && status.st_uid == uid) ++tasks;
    }
  }
  return tasks;
}

// Run as a user with room for one task beside the run's own, as the sort command needs: the
// first scanning thread starts and the second cannot, so the threads are given up and the
// text is scanned on the run's own thread, every word in its place.
TEST(ProcessLimit, LeavingNoThreadsScansALargeTextOnTheRunsOwnThread) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run talverin as another user under a limit of its own";
  TempDir work;
  ASSERT_EQ(::chmod(work.path().c_str(), 0777), 0);
  std::mt19937 random(3);
  std::string text;
  std::string words;
  while (text.size() < (6u << 20)) {
    for (int i = 0; i < 8; ++i) {
      std::string word(1 + random() % 9, 'a');
      for (char& c : word) c = static_cast<char>((random() % 2 ? 'A' : 'a') + random() % 26);
      text += word + (i < 7 ? " " : "\r\n");
      std::transform(word.begin(), word.end(), word.begin(), [](char c) { return c | 0x20; });
      words += word + "\r\n";
    }
  }
  WriteFile(work / "big.txt", text);
  ASSERT_EQ(::chmod((work / "big.txt").c_str(), 0644), 0);
  // A sort command that starts nothing more: the shell becomes cp.
  WriteExecutable(work / "morvak", "#!/bin/sh\nexec cp \"$1\" \"$2\"\n");
  const std::string tasks = std::to_string(TasksOf(kScanUser) + 2);
  const std::string user = std::to_string(kScanUser);
  const RunResult result = RunProgram(
      "/usr/bin/prlimit",
      {.arguments = {"--nproc=" + tasks + ":" + tasks, "/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user,
                     "--clear-groups", TalverinBinary(), "big.txt"},
       .working_directory = work.path(),
       .environment_overrides = {"PATH=" + work.path() + ":/usr/bin:/bin"}});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(SameFile(work / "BIG.uw", words));
}

}  // namespace
}  // namespace talverin::tests
