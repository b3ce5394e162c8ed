// Failures of the sort command: one line "morvak: ..." naming the file and the system's
// reason, exit status 1, the old output as it was, and nothing new in the output's directory
// or the temporary directory: no temporary output, no run, no output that could pass for this
// run's. An output the caller may not write is never replaced.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "base/platform/allowed_processors.h"
#include "morvak_runner.h"

namespace morvak::tests {
namespace {

constexpr rlim_t kSmallFileLimit = 64 * 1024;
constexpr char kOldOutput[] = "stale\r\n";
constexpr int kPolls = 3000;  // with kPollInterval, a bound that only guards against a hang
constexpr std::chrono::milliseconds kPollInterval{10};

void ExpectOneLineNaming(const RunResult& result, const std::string& file, const std::string& reason) {
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_output.rfind("morvak: ", 0), 0u) << result.error_output;
  EXPECT_NE(result.error_output.find(file), std::string::npos) << result.error_output;
  EXPECT_NE(result.error_output.find(reason), std::string::npos) << result.error_output;
  EXPECT_EQ(result.error_output.find('\n'), result.error_output.size() - 1) << result.error_output;
}

using Names = std::vector<std::string>;

struct SetupCase {
  const char* what;
  const char* input;   // in the test's directory, which holds "in" and "out"
  const char* output;
  const char* named;   // in the report
  const char* reason;
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.what; }

class MorvakSetupFailureTest : public ::testing::TestWithParam<SetupCase> {};

TEST_P(MorvakSetupFailureTest, KeepsTheOldOutputAndMakesNothing) {
  TempDir dir;
  WriteFile(dir / "in", "b\r\na\r\n");
  WriteFile(dir / "out", kOldOutput);
  ::mkdir((dir / "sub").c_str(), 0755);
  const RunResult result = RunMorvak({dir / GetParam().input, dir / GetParam().output});
  ExpectOneLineNaming(result, GetParam().named, GetParam().reason);
  EXPECT_EQ(ListDirectory(dir.path()), (Names{"in", "out", "sub"}));
  EXPECT_TRUE(ListDirectory(dir / "sub").empty());
  EXPECT_TRUE(SameFile(dir / "out", kOldOutput));
}

INSTANTIATE_TEST_SUITE_P(
    Setup, MorvakSetupFailureTest,
    ::testing::Values(SetupCase{"missing input", "missing", "out", "missing", "No such file or directory"},
                      SetupCase{"input a directory", "sub", "out", "sub", "Is a directory"},
                      SetupCase{"output directory missing", "in", "no/such/out", "no/such/out", "No such file or directory"},
                      SetupCase{"output a directory", "in", "sub", "sub", "Is a directory"}));

// Starts the sort command on the FIFO `dir/in` and returns once it has opened it, so the test
// can feed the lines and act while the sort waits for more.
struct FifoRun {
  FifoRun(const TempDir& dir, const std::vector<std::string>& arguments) {
    ::mkfifo((dir / "in").c_str(), 0600);
    RunOptions options;
    options.arguments = arguments;
    pid_ = StartProgram(MorvakBinary(), options, capture_ / "out", capture_ / "err");
    feed_ = ::open((dir / "in").c_str(), O_WRONLY | O_CLOEXEC);
  }
  ~FifoRun() {
    if (feed_ >= 0) ::close(feed_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool WriteToInput(const std::string& bytes) {
    return ::write(feed_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  void EndInput() {
    ::close(feed_);
    feed_ = -1;
  }
  // Fills the FIFO and waits, the input still open, for the first of two events: the sort
  // reads (room opens in the FIFO) or it closes the FIFO unread (it ended). The run's end in
  // the second case; nothing in the first.
  std::optional<RunResult> EndWithoutReading() {
    ::fcntl(feed_, F_SETFL, ::fcntl(feed_, F_GETFL) | O_NONBLOCK);
    const long capacity = ::fcntl(feed_, F_GETPIPE_SZ);
    const std::string lines(4096, '\r');
    long written = 0;
    // A write after the sort ended fails with EPIPE rather than raising SIGPIPE; the signal is
    // let be again after, as the programs later tests start inherit an ignored one.
    const sighandler_t before = ::signal(SIGPIPE, SIG_IGN);
    for (ssize_t count; written <= capacity && (count = ::write(feed_, lines.data(), lines.size())) > 0;) {
      written += count;
    }
    ::signal(SIGPIPE, before);
    if (written > capacity) return std::nullopt;  // more than the FIFO holds: the sort reads
    // Full, or without a reader. Room without an error is a read; an error is the reader gone.
    pollfd feed{.fd = feed_, .events = POLLOUT, .revents = 0};
    while (::poll(&feed, 1, -1) < 0 && errno == EINTR) {
    }
    if ((feed.revents & POLLERR) == 0) return std::nullopt;
    return Wait();
  }
  // Waits until the sort has read everything fed so far, and so has set up its output.
  bool FedAllRead() {
    for (int tries = 0; tries < kPolls; ++tries) {
      int unread = 0;
      if (::ioctl(feed_, FIONREAD, &unread) == 0 && unread == 0) return true;
      std::this_thread::sleep_for(kPollInterval);
    }
    return false;
  }
  RunResult Wait() {
    const RunResult result = WaitForProgram(pid_, capture_ / "out", capture_ / "err");
    pid_ = -1;
    return result;
  }

 private:
  TempDir capture_;
  pid_t pid_ = -1;
  int feed_ = -1;
};

// An output that cannot be made is known before a byte of the input is read: the sort ends
// while its input is open and unwritten.
TEST(MorvakFailureTest, OutputThatCannotBeMadeFailsBeforeReading) {
  for (const char* output : {"no/such/out", "sub"}) {
    TempDir dir;
    ::mkdir((dir / "sub").c_str(), 0755);
    FifoRun run(dir, {dir / "in", dir / output});
    const std::optional<RunResult> result = run.EndWithoutReading();
    ASSERT_TRUE(result) << output << ": read its input";
    EXPECT_EQ(result->exit_status, 1) << output;
    EXPECT_EQ(ListDirectory(dir.path()), (Names{"in", "sub"})) << output;
  }
}

// The output's name turned into a directory during the sort: the final rename is refused, and
// the temporary output, which had a name by then, goes too.
TEST(MorvakFailureTest, RefusedRenameLeavesNoTemporaryOutput) {
  TempDir dir;
  FifoRun run(dir, {dir / "in", dir / "out"});
  ASSERT_TRUE(run.WriteToInput("b\r\na\r\n"));
  ASSERT_TRUE(run.FedAllRead());
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
  run.EndInput();
  const RunResult result = run.Wait();
  ExpectOneLineNaming(result, "out", "Is a directory");
  EXPECT_EQ(ListDirectory(dir.path()), (Names{"in", "out"}));
  EXPECT_TRUE(ListDirectory(dir / "out").empty());
}

TEST(MorvakFailureTest, MissingTempDirectoryFailsOnceATableSpills) {
  TempDir dir;
  WriteFile(dir / "in", JoinedWithCrLf(GeneratedLines(20000, 3)));
  WriteFile(dir / "out", kOldOutput);
  const RunResult result = RunMorvak({"-S64K", "-T", dir / "nowhere", dir / "in", dir / "out"});
  ExpectOneLineNaming(result, "nowhere", "No such file or directory");
  EXPECT_EQ(ListDirectory(dir.path()), (Names{"in", "out"}));
  EXPECT_TRUE(SameFile(dir / "out", kOldOutput));
}

TEST(MorvakFailureTest, FullDiskKeepsTheOldOutputAndLeavesNoTemporaryFile) {
  TempDir dir;
  ::mkdir((dir / "runs").c_str(), 0755);
  WriteFile(dir / "in", JoinedWithCrLf(GeneratedLines(20000, 5)));
  WriteFile(dir / "out", kOldOutput);
  // In memory the output write fails; with 64K the spills' writes fail first.
  for (const char* memory : {"-S1G", "-S64K"}) {
    RunOptions options;
    options.arguments = {memory, "-T", dir / "runs", dir / "in", dir / "out"};
    options.file_size_limit = kSmallFileLimit;
    const RunResult result = RunProgram(MorvakBinary(), options);
    ExpectOneLineNaming(result, dir.path(), "File too large");
    EXPECT_EQ(ListDirectory(dir.path()), (Names{"in", "out", "runs"})) << memory;
    EXPECT_TRUE(ListDirectory(dir / "runs").empty()) << memory;
    EXPECT_TRUE(SameFile(dir / "out", kOldOutput)) << memory;
  }
}

TEST(MorvakFailureTest, FullDiskNeverHarmsTheInputWhenItIsTheOutput) {
  TempDir dir;
  const std::string input = JoinedWithCrLf(GeneratedLines(20000, 9));
  WriteFile(dir / "in", input);
  RunOptions options;
  options.arguments = {dir / "in", dir / "in"};
  options.file_size_limit = kSmallFileLimit;
  const RunResult result = RunProgram(MorvakBinary(), options);
  ExpectOneLineNaming(result, "in", "File too large");
  EXPECT_EQ(ListDirectory(dir.path()), (Names{"in"}));
  EXPECT_TRUE(SameFile(dir / "in", input));
}

// A file of lines that seldom repeat is read through a mapping, and its lines' bytes stay there
// until they are written. The output is a FIFO, so the sort is surely still writing when the
// test, having read the first bytes, cuts the input to nothing: the next read of a lost line
// ends the run with the file named.
TEST(MorvakFailureTest, InputCutShortWhileItIsSortedEndsTheRun) {
  if (platform::AllowedProcessors() < 2) GTEST_SKIP() << "a file is planned in pieces only on two processors";
  TempDir dir;
  // 2.5 million distinct lines of six letters, in no order: 20 MB.
  std::string bytes;
  for (std::uint64_t i = 0; i < 2500000; ++i) {
    for (std::uint64_t rest = i * 7919 % 2500009, k = 0; k < 6; ++k, rest /= 26) bytes += static_cast<char>('a' + rest % 26);
    bytes += "\r\n";
  }
  WriteFile(dir / "in", bytes);
  ASSERT_EQ(::mkfifo((dir / "out").c_str(), 0600), 0);
  ::mkdir((dir / "tmp").c_str(), 0755);
  TempDir capture;
  RunOptions options;
  options.arguments = {"-T", "tmp", "in", "out"};
  options.working_directory = dir.path();
  const pid_t child = StartProgram(MorvakBinary(), options, capture / "stdout", capture / "stderr");
  const int output = ::open((dir / "out").c_str(), O_RDONLY);
  ASSERT_GE(output, 0);
  char block[65536];
  ASSERT_GT(::read(output, block, sizeof block), 0);
  ASSERT_EQ(::truncate((dir / "in").c_str(), 0), 0);
  std::size_t written = 0;
  for (ssize_t count; (count = ::read(output, block, sizeof block)) > 0;) written += static_cast<std::size_t>(count);
  ::close(output);
  const RunResult result = WaitForProgram(child, capture / "stdout", capture / "stderr");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_output, "morvak: cannot read 'in': the file was cut short while it was sorted\n");
  EXPECT_LT(written, bytes.size());
  EXPECT_TRUE(ListDirectory(dir / "tmp").empty());
}

TEST(MorvakFailureTest, EmptyOutputNameIsAUsageError) {
  TempDir dir;
  WriteFile(dir / "in", "a\r\n");
  const RunResult result = RunMorvak({dir / "in", ""});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.error_output, "morvak: OUTPUT name is empty (try 'morvak --help')\n");
  EXPECT_EQ(ListDirectory(dir.path()), (Names{"in"}));
}

// An OUTPUT the caller may not write is not replaced, though its directory would allow the
// rename: its own file made read-only, another user's file in a directory open to all. Run by
// root, the caller is the unprivileged user `nobody`, for whom root keeps the test's files;
// otherwise it is the test's own user, who can have no other user's file.
struct ReplaceCase {
  const char* what;
  mode_t mode;
  bool others;    // the OUTPUT belongs to another user than the caller
  bool replaced;  // the caller may write it, so it is replaced
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.what; }

class MorvakReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

constexpr uid_t kNobody = 65534;

TEST_P(MorvakReplaceTest, ReplacesOnlyAnOutputTheCallerMayWrite) {
  const ReplaceCase& c = GetParam();
  const bool as_root = ::geteuid() == 0;
  if (c.others && !as_root) GTEST_SKIP() << "only root can give the output to another user";
  TempDir dir;
  WriteFile(dir / "in", "b\r\na\r\n");
  WriteFile(dir / "out", kOldOutput);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir / "in").c_str(), 0644), 0);
  ASSERT_EQ(::chmod((dir / "out").c_str(), c.mode), 0);
  RunOptions options{.working_directory = dir.path()};
  std::string program = MorvakBinary();
  if (as_root) {
    if (!c.others) {
      ASSERT_EQ(::chown((dir / "out").c_str(), kNobody, kNobody), 0);
    }
    options.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    program = "/usr/bin/setpriv";
  }
  options.arguments.insert(options.arguments.end(), {"in", "out"});
  struct stat before {};
  ASSERT_EQ(::stat((dir / "out").c_str(), &before), 0);

  const RunResult result = RunProgram(program, options);

  struct stat after {};
  ASSERT_EQ(::stat((dir / "out").c_str(), &after), 0);
  EXPECT_EQ(ListDirectory(dir.path()), (Names{"in", "out"}));
  EXPECT_TRUE(SameFile(dir / "in", "b\r\na\r\n"));
  EXPECT_EQ(after.st_mode, before.st_mode);
  // Only root can give a file to another user: a file of another's that the caller may write
  // becomes the caller's when replaced.
  EXPECT_EQ(after.st_uid, c.others && c.replaced ? kNobody : before.st_uid);
  if (c.replaced) {
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(SameFile(dir / "out", "a\r\nb\r\n"));
    return;
  }
  EXPECT_EQ(result.error_output, "morvak: cannot replace 'out': Permission denied\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(SameFile(dir / "out", kOldOutput));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

INSTANTIATE_TEST_SUITE_P(Replace, MorvakReplaceTest,
                         ::testing::Values(ReplaceCase{"own, writable", 0644, false, true},
                                           ReplaceCase{"own, read-only", 0444, false, false},
                                           ReplaceCase{"another user's", 0644, true, false},
                                           ReplaceCase{"another user's, writable by all", 0666, true, true}));

}  // namespace
}  // namespace morvak::tests
