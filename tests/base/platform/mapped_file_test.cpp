// A file mapped read-only: its bytes as the file holds them, still there after its pages are
// given back. Cut short by another process while mapped, a read of the lost bytes ends the
// reading process as the mapping was told (the recorded files removed, its message, its
// status); a SIGBUS of any other cause keeps its default action. Each fault is met in a child
// process, over a real file the test cuts from its own.
#include "base/platform/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "base/platform/cleanup_signals.h"
#include "test_support.h"

namespace platform {
namespace {

using ::tests::FileExists;
using ::tests::ReadFile;
using ::tests::SameBytes;
using ::tests::TempDir;
using ::tests::WriteFile;

constexpr std::string_view kCutShortMessage = "reader: the file was cut short\n";
constexpr int kCutShortStatus = 7;
constexpr std::size_t kFileBytes = 5 * 4096 + 123;

std::string FileBytes() {
  std::string bytes;
  for (std::size_t i = 0; i < kFileBytes; ++i) bytes += static_cast<char>('a' + i * 7 % 26);
  return bytes;
}

TEST(MappedFileTest, HoldsTheFilesBytesAlsoAfterItsPagesAreGivenBack) {
  TempDir dir;
  const std::string bytes = FileBytes();
  WriteFile(dir / "in", bytes);
  const int fd = ::open((dir / "in").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  MappedFile mapping(fd, bytes.size(), kCutShortMessage, kCutShortStatus);
  ::close(fd);
  ASSERT_TRUE(mapping.mapped()) << mapping.error();
  EXPECT_TRUE(SameBytes(std::string(mapping.bytes(), mapping.size()), bytes));
  // From the middle of a page into the middle of another, and the whole mapping.
  ReleaseMappedPages(mapping.bytes() + 5000, 9000);
  EXPECT_TRUE(SameBytes(std::string(mapping.bytes(), mapping.size()), bytes));
  ReleaseMappedPages(mapping.bytes(), mapping.size());
  EXPECT_TRUE(SameBytes(std::string(mapping.bytes(), mapping.size()), bytes));
}

TEST(MappedFileTest, FailsOnAFileItCannotMap) {
  TempDir dir;
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  MappedFile mapping(fd, 4096, kCutShortMessage, kCutShortStatus);
  ::close(fd);
  EXPECT_FALSE(mapping.mapped());
  EXPECT_NE(mapping.error(), 0);
}

// Where the child faults: in the guarded mapping of the file the test cuts short, in a mapping
// of the same file made without a guard, or nowhere, as another process sends it SIGBUS.
enum class Fault { kInGuardedMapping, kInOtherMapping, kSent };

struct ChildEnd {
  int status = 0;
  std::string error_output;
  bool recorded_file_left = false;
};

// A child that records a file for removal, maps `dir/in` with a guard, tells the test, waits for
// the test to cut the file to one page, then reads past that page as `fault` says.
ChildEnd RunChild(const TempDir& dir, Fault fault) {
  WriteFile(dir / "in", FileBytes());
  WriteFile(dir / "recorded", "temporary");
  int ready[2];
  int go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) ADD_FAILURE() << "pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const int error_output = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(error_output, STDERR_FILENO);
    AddCleanupPath(dir / "recorded");
    const int fd = ::open((dir / "in").c_str(), O_RDONLY);
    MappedFile guarded(fd, kFileBytes, kCutShortMessage, kCutShortStatus);
    void* const other = ::mmap(nullptr, kFileBytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (!guarded.mapped() || other == MAP_FAILED) ::_exit(100);
    char byte = 0;
    if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(101);
    const char* const past_end = fault == Fault::kInOtherMapping ? static_cast<const char*>(other) + 3 * 4096
                                                                 : guarded.bytes() + 3 * 4096;
    if (fault == Fault::kSent) ::kill(::getpid(), SIGBUS);
    const volatile char read_byte = *past_end;
    ::_exit(read_byte == 0 ? 102 : 103);
  }
  char byte = 0;
  EXPECT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(::truncate((dir / "in").c_str(), 4096), 0);
  EXPECT_EQ(::write(go[1], &byte, 1), 1);
  ChildEnd end;
  ::waitpid(child, &end.status, 0);
  for (const int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  end.error_output = ReadFile(dir / "stderr");
  end.recorded_file_left = FileExists(dir / "recorded");
  return end;
}

TEST(MappedFileTest, AReadOfBytesCutShortEndsTheRunAsTheMappingSays) {
  TempDir dir;
  const ChildEnd end = RunChild(dir, Fault::kInGuardedMapping);
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), kCutShortStatus);
  EXPECT_EQ(end.error_output, kCutShortMessage);
  EXPECT_FALSE(end.recorded_file_left);
}

TEST(MappedFileTest, ABusErrorOfAnotherCauseKeepsItsDefaultAction) {
  for (const Fault fault : {Fault::kInOtherMapping, Fault::kSent}) {
    TempDir dir;
    const ChildEnd end = RunChild(dir, fault);
    ASSERT_TRUE(WIFSIGNALED(end.status)) << static_cast<int>(fault) << ": " << end.status;
    EXPECT_EQ(WTERMSIG(end.status), SIGBUS) << static_cast<int>(fault);
    EXPECT_EQ(end.error_output, "") << static_cast<int>(fault);
    EXPECT_TRUE(end.recorded_file_left) << static_cast<int>(fault);
  }
}

}  // namespace
}  // namespace platform
