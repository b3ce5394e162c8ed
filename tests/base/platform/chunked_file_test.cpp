// The chunked platform file on real files, pipes and limits: the bytes come through unchanged
// in requests of any size, a file being written lags by whole chunks until it is closed, a
// pipe gives what is there without waiting for a chunk, and a write cut short or refused fails
// at the call that made the system write, the file holding what the system took.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

#include "base/platform/chunked_file.h"
#include "test_support.h"

namespace talverin {
namespace {

using platform::ChunkedFile;
using tests::ReadFile;
using tests::SameBytes;
using tests::SameFile;
using tests::TempDir;
using tests::WriteFile;

constexpr std::size_t kChunk = ChunkedFile::kChunkSize;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

long long SizeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

int OpenForWriting(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); }

class EachRequestSize : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EachRequestSize, ReadingGivesTheFileUnchanged) {
  TempDir dir;
  const std::string bytes = Pattern(2 * kChunk + 1000);
  WriteFile(dir / "in", bytes);
  ChunkedFile file(::open((dir / "in").c_str(), O_RDONLY));
  std::string read;
  std::string buffer(GetParam(), '\0');
  for (;;) {
    const platform::ReadResult result = file.Read(buffer.data(), buffer.size());
    ASSERT_EQ(result.error, 0);
    if (result.count == 0) break;
    read.append(buffer.data(), result.count);
  }
  EXPECT_TRUE(SameBytes(read, bytes));
  EXPECT_EQ(file.Close(), 0);
}

TEST_P(EachRequestSize, WritingLagsByWholeChunksUntilClosed) {
  TempDir dir;
  const std::string bytes = Pattern(2 * kChunk + 1000);
  ChunkedFile file(OpenForWriting(dir / "out"));
  for (std::size_t given = 0; given < bytes.size();) {
    const std::size_t count = std::min(GetParam(), bytes.size() - given);
    ASSERT_EQ(file.Write(bytes.data() + given, count), 0);
    given += count;
    const std::size_t on_disk = count >= kChunk ? given : given / kChunk * kChunk;  // a whole chunk goes at once
    ASSERT_EQ(SizeOf(dir / "out"), static_cast<long long>(on_disk)) << given;
  }
  EXPECT_EQ(file.Close(), 0);
  EXPECT_TRUE(SameFile(dir / "out", bytes));
}

INSTANTIATE_TEST_SUITE_P(Sizes, EachRequestSize, ::testing::Values(1, 512, 1000, kChunk, 3 * kChunk));

TEST(ChunkedReading, ReadsAheadAWholeChunk) {
  TempDir dir;
  const std::string bytes = Pattern(2 * kChunk);
  WriteFile(dir / "in", bytes);
  ChunkedFile file(::open((dir / "in").c_str(), O_RDONLY));
  char block[512];
  ASSERT_EQ(file.Read(block, sizeof block).count, sizeof block);
  // Bytes changed after the read: those of the first chunk were already read ahead.
  const int writer = ::open((dir / "in").c_str(), O_WRONLY);
  ASSERT_EQ(::pwrite(writer, "XY", 2, 1000), 2);
  ASSERT_EQ(::pwrite(writer, "XY", 2, kChunk), 2);
  ::close(writer);
  std::string read(block, sizeof block);
  for (platform::ReadResult r; (r = file.Read(block, sizeof block)).count != 0;) read.append(block, r.count);
  EXPECT_EQ(read.substr(1000, 2), bytes.substr(1000, 2));
  EXPECT_EQ(read.substr(kChunk, 2), "XY");
}

TEST(ChunkedReading, APipeGivesWhatIsThereWithoutWaitingForAChunk) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ChunkedFile file(ends[0]);
  ::alarm(30);  // a read that waited for more would never return: the alarm ends the test
  char block[512];
  ASSERT_EQ(::write(ends[1], "abc", 3), 3);
  EXPECT_EQ(file.Read(block, sizeof block).count, 3u);
  const std::string more(700, 'm');
  ASSERT_EQ(::write(ends[1], more.data(), more.size()), 700);
  EXPECT_EQ(file.Read(block, sizeof block).count, 512u);
  EXPECT_EQ(file.Read(block, sizeof block).count, 188u);  // the rest of what the one read took
  ::close(ends[1]);
  EXPECT_EQ(file.Read(block, sizeof block).count, 0u);
  ::alarm(0);
}

TEST(ChunkedReading, ARefusedReadGivesItsError) {
  TempDir dir;
  ChunkedFile file(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  char block[512];
  const platform::ReadResult result = file.Read(block, sizeof block);
  EXPECT_EQ(result.error, EISDIR);
  EXPECT_EQ(result.count, 0u);
}

// Which call of a run of 512-byte writes, followed by Close, first failed, with what error,
// and what Close said after that failure; all in a child process under a file size limit.
struct WriteOutcome {
  std::size_t failing_call = 0;  // the number of writes when it was Close
  int error = 0;
  int close_error_after = 0;
};

WriteOutcome WriteUnderSizeLimit(const std::string& path, rlim_t limit, std::size_t size) {
  int report[2];
  if (::pipe(report) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit file_size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &file_size);
    ::signal(SIGXFSZ, SIG_IGN);
    const std::string bytes = Pattern(size);
    ChunkedFile file(OpenForWriting(path));
    WriteOutcome outcome;
    const std::size_t writes = (size + 511) / 512;
    for (; outcome.failing_call < writes; ++outcome.failing_call) {
      const std::size_t at = outcome.failing_call * 512;
      outcome.error = file.Write(bytes.data() + at, std::min<std::size_t>(512, size - at));
      if (outcome.error != 0) break;
    }
    if (outcome.error == 0) {
      outcome.error = file.Close();
    } else {
      outcome.close_error_after = file.Close();
    }
    (void)!::write(report[1], &outcome, sizeof outcome);
    ::_exit(0);
  }
  ::close(report[1]);
  WriteOutcome outcome;
  EXPECT_EQ(::read(report[0], &outcome, sizeof outcome), static_cast<ssize_t>(sizeof outcome));
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  return outcome;
}

struct LimitCase {
  const char* name;
  rlim_t limit;
  std::size_t size;
  std::size_t failing_call;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class SizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SizeLimit, FailsAtTheCallThatWroteAndKeepsWhatTheSystemTook) {
  const LimitCase& c = GetParam();
  TempDir dir;
  const WriteOutcome outcome = WriteUnderSizeLimit(dir / "out", c.limit, c.size);
  EXPECT_EQ(outcome.failing_call, c.failing_call);
  EXPECT_EQ(outcome.error, EFBIG);
  EXPECT_EQ(outcome.close_error_after, 0);  // the bytes not taken are dropped, not tried again
  EXPECT_TRUE(SameFile(dir / "out", Pattern(c.size).substr(0, c.limit)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeLimit,
    ::testing::Values(LimitCase{"InTheFirstChunk", 10000, 2 * kChunk + 100, kChunk / 512 - 1},
                      LimitCase{"InTheSecondChunk", kChunk + 5000, 2 * kChunk + 100, 2 * kChunk / 512 - 1},
                      LimitCase{"AtCloseWithLessThanAChunk", 10000, 20000, 20000 / 512 + 1},
                      LimitCase{"NothingTaken", 0, 3000, 3000 / 512 + 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talverin
