// Holding a file by name: the stamp taken through the hold is the one the name gives, for
// every kind of file a sorted word file's name can lead to; a held file outlives a rename over
// its name; letting go, at once or on a quiet thread, leaves no descriptor behind. A quiet
// thread has every signal blocked, and its starter's mask is as it was.
#include "base/platform/held_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/platform/quiet_thread.h"
#include "test_support.h"

namespace platform {
namespace {

using ::tests::TempDir;
using ::tests::WriteFile;

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(HeldFileTest, StampIsTheOneTheNameGivesForEveryKindOfFile) {
  TempDir dir;
  const std::string regular = dir / "regular";
  WriteFile(regular, "old\r\nwords\r\n");
  WriteFile(dir / "empty", "");
  WriteFile(dir / "unreadable", "secret\r\n");
  ::chmod((dir / "unreadable").c_str(), 0);
  ::symlink(regular.c_str(), (dir / "link").c_str());
  ::mkfifo((dir / "fifo").c_str(), 0600);
  ::mkdir((dir / "directory").c_str(), 0700);
  for (const char* name : {"regular", "empty", "unreadable", "link", "fifo", "directory"}) {
    FileStamp by_name;
    ASSERT_TRUE(StampOfPath(dir / name, by_name)) << name;
    const HeldFile held = HeldFile::Take(dir / name);
    ASSERT_TRUE(held.stamp().has_value()) << name;
    EXPECT_EQ(*held.stamp(), by_name) << name;
  }
  ::symlink("nowhere", (dir / "dangling").c_str());
  for (const char* name : {"missing", "dangling", "regular/below"}) {
    EXPECT_FALSE(HeldFile::Take(dir / name).stamp().has_value()) << name;
  }
}

TEST(HeldFileTest, OutlivesARenameOverItsNameAndLetsGoOfEveryDescriptor) {
  TempDir dir;
  const std::string name = dir / "BOOK.sw";
  const std::size_t descriptors = OpenDescriptors();
  for (const std::uint64_t threshold : {std::uint64_t{0}, std::uint64_t{1} << 40}) {  // beside, then at once
    WriteFile(name, std::string(3 << 20, 'x'));
    HeldFile held = HeldFile::Take(name);
    const FileStamp old_stamp = *held.stamp();
    WriteFile(name + ".new", "new\r\n");
    ASSERT_EQ(std::rename((name + ".new").c_str(), name.c_str()), 0);
    FileStamp now;
    ASSERT_TRUE(StampOfPath(name, now));
    EXPECT_NE(now.identity, old_stamp.identity);
    EXPECT_EQ(*held.stamp(), old_stamp);
    held.ReleaseBeside(threshold);
    held.Release();
    EXPECT_EQ(OpenDescriptors(), descriptors) << threshold;
  }
}

bool Blocked(int signal_number) {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal_number) == 1;
}

TEST(QuietThreadTest, BlocksEverySignalOnTheThreadOnly) {
  bool blocked_there = false;
  StartQuietThread([&] { blocked_there = Blocked(SIGINT) && Blocked(SIGTERM) && Blocked(SIGBUS); }).join();
  EXPECT_TRUE(blocked_there);
  EXPECT_FALSE(Blocked(SIGTERM));
  EXPECT_FALSE(Blocked(SIGINT));
}

}  // namespace
}  // namespace platform
