// Inputs that change while they are read. A FIFO delivers the text in pieces of any size, cut
// anywhere, CR LF pairs and words included, and must give the same run as the whole file.
// A file appended to while it is read is read up to wherever its end is when a read comes back
// empty; the test appends at a known point, after the first read of the file has come back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>

#include "e2e_fixture.h"
#include "fault_fixture.h"
#include "reference.h"

namespace talverin::tests {
namespace {

std::string MixedText() {
  std::string text;
  for (std::size_t i = 0; i < 400; ++i) {
    text += "Don't " + WordFor(i % 37) + "-" + WordFor(i % 11, 2) + (i % 3 == 0 ? "\r" : "\r\n");
  }
  return text;
}

TEST(ChangingInput, FifoInPiecesGivesTheWholeRun) {
  const std::string text = MixedText();
  const RunFiles model = ModelRun(text);
  TempDir work;
  MakeFifo(work / "book.txt");
  RealSort sort;
  Background run(TalverinBinary(), sort.In(work.path(), {"book.txt"}));
  const int feed = OpenFifoForWriting(work / "book.txt");
  ASSERT_GE(feed, 0);
  // Pieces of 1 to 700 bytes, each sent on its own after the reader has taken the one before,
  // so a read of the FIFO comes back short wherever a piece ends.
  for (std::size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece * 7 % 701) {
    ASSERT_TRUE(WriteAllTo(feed, text.substr(at, piece)));
    ASSERT_TRUE(Eventually([&] {
      int unread = 0;
      return ::ioctl(feed, FIONREAD, &unread) == 0 && unread == 0;
    }));
  }
  ::close(feed);
  const RunResult result = run.Wait();
  std::size_t words = 0;
  for (char c : model.unsorted) words += c == '\n';
  EXPECT_EQ(result.output, kBanner + Count(words) + Creating("BOOK.WRD"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(SameFile(work / "BOOK.uw", model.unsorted));
  EXPECT_TRUE(SameFile(work / "BOOK.sw", model.sorted));
  EXPECT_TRUE(SameFile(work / "BOOK.wrd", model.word_list));
  EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"BOOK.sw", "BOOK.uw", "BOOK.wrd", "book.txt"}));
}

// Runs the traced program `child` until a read of `path` comes back with bytes; then calls
// `act` and lets the program go on untraced. False when the program ended first, or when it
// cannot be traced here.
bool ActAfterTheFirstReadOf(pid_t child, const std::string& path, const std::function<void()>& act) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;  // stopped at its exec
  if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) return false;
  const std::string descriptors = "/proc/" + std::to_string(child) + "/fd/";
  int delivered = 0;  // a signal the program got, passed on
  std::uint64_t call = 0, fd = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, child, nullptr, delivered) != 0) return false;
    delivered = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      delivered = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) return false;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      call = info.entry.nr;
      fd = info.entry.args[0];
      continue;
    }
    if (info.op != PTRACE_SYSCALL_INFO_EXIT || (call != SYS_read && call != SYS_pread64) || info.exit.rval <= 0) {
      continue;
    }
    char target[4096];
    const ssize_t length = ::readlink((descriptors + std::to_string(fd)).c_str(), target, sizeof target);
    if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == path) {
      act();
      return ::ptrace(PTRACE_DETACH, child, nullptr, 0) == 0;
    }
  }
}

// Appended to once the first read of it has come back, at a point where the reader has not yet
// met the file's end: the run reads on to the new end and is the whole final file's.
TEST(ChangingInput, FileAppendedToAfterItsFirstReadIsReadToItsNewEnd) {
  const std::string start = MixedText();
  std::string appended;
  for (std::size_t i = 0; i < 3000; ++i) appended += "Appended " + WordFor(i) + "-line\r\n";
  const RunFiles model = ModelRun(start + appended);
  TempDir work;
  WriteFile(work / "book.txt", start);
  RealSort sort;
  TempDir capture;
  RunOptions options = sort.In(work.path(), {"book.txt"});
  options.traced = true;
  const pid_t child = StartProgram(TalverinBinary(), options, capture / "out", capture / "err");
  const bool acted = ActAfterTheFirstReadOf(child, std::filesystem::canonical(work / "book.txt"), [&] {
    const int fd = ::open((work / "book.txt").c_str(), O_WRONLY | O_APPEND);
    EXPECT_TRUE(fd >= 0 && ::write(fd, appended.data(), appended.size()) == static_cast<ssize_t>(appended.size()));
    ::close(fd);
  });
  if (!acted) ::kill(child, SIGKILL);
  const RunResult result = WaitForProgram(child, capture / "out", capture / "err");
  if (!acted) GTEST_SKIP() << "the program could not be traced to its first read";

  std::size_t words = 0;
  for (char c : model.unsorted) words += c == '\n';
  EXPECT_EQ(result.output, kBanner + Count(words) + Creating("BOOK.WRD"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(SameFile(work / "BOOK.uw", model.unsorted));
  EXPECT_TRUE(SameFile(work / "BOOK.sw", model.sorted));
  EXPECT_TRUE(SameFile(work / "BOOK.wrd", model.word_list));
}

}  // namespace
}  // namespace talverin::tests
