// Signals during a sort. The input is a FIFO that the test feeds, so the sort command is
// surely still running, blocked on reading, when the signal comes: no timing involved.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "morvak_runner.h"

namespace morvak::tests {
namespace {

constexpr std::size_t kFedLines = 50000;

struct Child {
  pid_t pid = -1;
  int feed = -1;  // the FIFO's writing end
};

// Starts the sort command on the FIFO `dir/in`, with SIGINT ignored when asked, and opens the
// FIFO for writing, which returns once the command has opened it.
Child StartOnFifo(const TempDir& dir, const std::vector<std::string>& extra, bool ignore_interrupt) {
  const std::string fifo = dir / "in";
  if (::mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo failed";
  std::vector<std::string> arguments{MorvakBinary()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back(fifo);
  arguments.push_back(dir / "out");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    if (ignore_interrupt) ::signal(SIGINT, SIG_IGN);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  child.feed = ::open(fifo.c_str(), O_WRONLY);
  return child;
}

void WriteToInput(const Child& child, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(child.feed, bytes.data() + written, bytes.size() - written);
    ASSERT_GT(count, 0);
    written += static_cast<std::size_t>(count);
  }
}

// The bytes in the files below `directory` that the process holds open: its spills, which
// have no name there.
long long HeldBytesBelow(pid_t pid, const std::string& directory) {
  const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
  long long bytes = 0;
  for (const std::string& descriptor : ListDirectory(descriptors)) {
    char target[4096];
    const ssize_t length = ::readlink((descriptors + "/" + descriptor).c_str(), target, sizeof target);
    struct stat status;
    if (length > 0 && std::string_view(target, length).starts_with(directory + "/") &&
        ::stat((descriptors + "/" + descriptor).c_str(), &status) == 0) {
      bytes += status.st_size;
    }
  }
  return bytes;
}

int WaitFor(const Child& child) {
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class MorvakSignalTest : public ::testing::TestWithParam<int> {};

// A caught signal removes the temporary files. A kill cannot be caught, but the new output has
// no name until it is complete and the spills never have one, so nothing new is left either way,
// and the old output stays as it was.
TEST_P(MorvakSignalTest, StopsLeavingNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir / "out", "stale\r\n");
  ASSERT_EQ(::mkdir((dir / "runs").c_str(), 0755), 0);
  const Child child = StartOnFifo(dir, {"-S64K", "-T", dir / "runs"}, false);
  ASSERT_GE(child.feed, 0);
  // Enough lines for spills to be written before the signal: once all but what the FIFO holds
  // has been read, many tables of 64K have been.
  WriteToInput(child, JoinedWithCrLf(GeneratedLines(kFedLines, 11)));
  EXPECT_GT(HeldBytesBelow(child.pid, dir / "runs"), 0);
  ASSERT_EQ(::kill(child.pid, GetParam()), 0);
  const int status = WaitFor(child);
  ::close(child.feed);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam());
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in", "out", "runs"}));
  EXPECT_TRUE(ListDirectory(dir / "runs").empty());
  EXPECT_TRUE(SameFile(dir / "out", "stale\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, MorvakSignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGKILL));

TEST(MorvakIgnoredSignalTest, InterruptIgnoredAtStartStaysIgnored) {
  TempDir dir;
  const Child child = StartOnFifo(dir, {}, true);
  ASSERT_GE(child.feed, 0);
  WriteToInput(child, "b\r\n");
  ASSERT_EQ(::kill(child.pid, SIGINT), 0);
  WriteToInput(child, "a\r\n");
  ::close(child.feed);
  const int status = WaitFor(child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameFile(dir / "out", "a\r\nb\r\n"));
}

}  // namespace
}  // namespace morvak::tests
