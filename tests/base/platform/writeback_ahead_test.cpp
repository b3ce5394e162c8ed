// Early writeback of a file written in order: every byte lands where it was written whatever
// the strides crossed, a file shorter than a stride starts no thread, and the helper it starts
// for a longer one blocks every signal and is gone once stopped, for good.
#include "base/platform/writeback_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "test_support.h"

namespace platform {
namespace {

constexpr std::uint64_t kStride = WritebackAhead::kStride;

std::size_t ThreadsOfProcess() {
  const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// A thread that has been joined may stay listed for a moment while the kernel finishes it.
std::size_t ThreadsOnceSettledAt(std::size_t expected) {
  for (int tries = 0; tries < 200 && ThreadsOfProcess() != expected; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ThreadsOfProcess();
}

// The signals blocked in every thread of the process but the calling one, as the hexadecimal
// mask of /proc's "SigBlk:" line, one per thread.
std::vector<std::uint64_t> BlockedInOtherThreads() {
  std::vector<std::uint64_t> masks;
  const std::string self = std::to_string(::gettid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigBlk:")) masks.push_back(std::stoull(line.substr(7), nullptr, 16));
    }
  }
  return masks;
}

std::uint64_t Bit(int signal_number) { return std::uint64_t{1} << (signal_number - 1); }

// Bytes that differ from one offset to the next, so that a stretch out of place shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 12));
  return bytes;
}

void WriteAllOf(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    ASSERT_GT(written, 0);
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

struct Case {
  std::uint64_t size;
  std::size_t chunk;  // bytes told at a time
  bool starts_helper;
};

TEST(WritebackAheadTest, EveryByteInPlaceAndAHelperOnlyFromTheFirstStride) {
  const Case cases[] = {
      {kStride - 1, 64 * 1024 + 1, false},
      {kStride, 256 * 1024, true},
      {3 * kStride + 5, 1024 * 1024 + 3, true},  // strides crossed within chunks
      {2 * kStride + 1, 2 * kStride + 1, true},  // one write past two strides
  };
  const tests::TempDir dir;
  const std::size_t threads_before = ThreadsOfProcess();
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", chunk " + std::to_string(c.chunk));
    const std::string bytes = Pattern(c.size);
    const std::string path = dir / "written";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    {
      WritebackAhead writeback(fd);
      for (std::size_t at = 0; at < bytes.size(); at += c.chunk) {
        const std::size_t size = std::min(c.chunk, bytes.size() - at);
        WriteAllOf(fd, bytes.data() + at, size);
        writeback.Wrote(size);
      }
      EXPECT_EQ(ThreadsOfProcess(), threads_before + (c.starts_helper ? 1 : 0));
      if (c.starts_helper) {
        const std::uint64_t must_block = ~(Bit(SIGKILL) | Bit(SIGSTOP)) & 0x7fffffffu;  // signals 1 to 31
        for (const std::uint64_t mask : BlockedInOtherThreads()) EXPECT_EQ(mask & must_block, must_block);
      }
    }  // the destructor ends the helper before the descriptor is closed
    EXPECT_EQ(ThreadsOnceSettledAt(threads_before), threads_before);
    ASSERT_EQ(::close(fd), 0);
    EXPECT_TRUE(tests::SameFile(path, bytes));
  }
}

TEST(WritebackAheadTest, StopEndsTheHelperForGood) {
  const tests::TempDir dir;
  const std::string path = dir / "written";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string stride = Pattern(kStride);
  const std::size_t threads_before = ThreadsOfProcess();
  WritebackAhead writeback(fd);
  WriteAllOf(fd, stride.data(), stride.size());
  writeback.Wrote(stride.size());
  EXPECT_EQ(ThreadsOfProcess(), threads_before + 1);
  writeback.Stop();
  EXPECT_EQ(ThreadsOnceSettledAt(threads_before), threads_before);
  for (int i = 0; i < 2; ++i) {
    WriteAllOf(fd, stride.data(), stride.size());
    writeback.Wrote(stride.size());
  }
  EXPECT_EQ(ThreadsOfProcess(), threads_before);
  writeback.Stop();
  ASSERT_EQ(::close(fd), 0);
  EXPECT_TRUE(tests::SameFile(path, stride + stride + stride));
}

}  // namespace
}  // namespace platform
