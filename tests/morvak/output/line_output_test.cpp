// Writing sorted lines on several threads gives each line and CR LF as many times as it
// occurred, in order, wherever the stretches are cut: equal neighbours on either side of a cut, counts
// above one, lines of every length, and lines whose records outgrow a stretch's buffer. A
// refused write fails with the one-thread writer's report.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/platform/posix_file.h"
#include "morvak/common/failure.h"
#include "morvak/common/file_writer.h"
#include "morvak/output/line_output.h"
#include "test_support.h"

namespace morvak::tests {
namespace {

// As small as the writer's buffers get, so that a few megabytes of lines make many rounds.
constexpr std::size_t kSmallBudget = 0;
constexpr std::size_t kWriterBuffer = 4096;

class LineOutputTest : public ::testing::Test {
 protected:
  // The bytes `write` gives through a FileWriter on a file of its own.
  template <typename Write>
  std::string Written(const std::string& name, Write write) {
    const platform::OpenResult out = platform::CreateOrTruncateForWriting(dir_ / name);
    {
      morvak::FileWriter writer(out.fd, "cannot write", name, kWriterBuffer, morvak::ThreadCount());
      write(writer);
      writer.Flush();
    }
    platform::CloseFile(out.fd);
    return ReadFile(dir_ / name);
  }

  TempDir dir_;
};

TEST_F(LineOutputTest, ThreadsGiveEveryLineAsOftenAsItOccurred) {
  std::vector<std::string> texts;
  std::vector<std::uint64_t> counts;
  for (std::size_t i = 0; i < 30000; ++i) {
    // Lengths 0 to 300 over and over; every fifth line repeated by the next one or two, as
    // lines that several tables hold are.
    texts.push_back(std::string(i % 301, static_cast<char>('a' + i % 26)));
    counts.push_back(1 + i % 4);
    for (std::size_t again = 0; i % 5 == 0 && again < i % 3; ++again) {
      texts.push_back(texts.back());
      counts.push_back(1 + again);
    }
  }
  // Records far larger than a stretch's buffer: one line with many copies, one long line.
  texts.insert(texts.begin() + 1000, "often");
  counts.insert(counts.begin() + 1000, 100000);
  texts.insert(texts.begin() + 2000, std::string(300000, 'x'));
  counts.insert(counts.begin() + 2000, 2);
  std::vector<morvak::CountedLine> lines;
  for (std::size_t i = 0; i < texts.size(); ++i) lines.push_back({texts[i].data(), texts[i].size(), counts[i], 0});

  std::string expected;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::uint64_t n = 0; n < counts[i]; ++n) expected += texts[i] + "\r\n";
  }
  const std::string written = Written("threads", [&](morvak::FileWriter& writer) {
    morvak::AppendLaidOut(writer, {}, "before", 1);
    morvak::WriteSortedLines(lines, {morvak::RecordLayout::kEveryCopy}, kSmallBudget, morvak::ThreadCount(), writer);
  });
  EXPECT_TRUE(SameBytes(written, "before\r\n" + expected));
}

TEST_F(LineOutputTest, RefusedWriteFailsWithTheFileWritersReport) {
  WriteFile(dir_ / "read-only", "");
  const std::string line(1000, 'y');
  const std::vector<morvak::CountedLine> lines(100, {line.data(), line.size(), 1, 0});
  const auto report = [&](auto write) {
    const platform::OpenResult in = platform::OpenExistingForReading(dir_ / "read-only");
    std::string message;
    try {
      morvak::FileWriter writer(in.fd, "cannot write", "out", kWriterBuffer, morvak::ThreadCount());
      write(writer);
      writer.Flush();
    } catch (const morvak::Failure& failure) {
      message = failure.message();
    }
    platform::CloseFile(in.fd);
    return message;
  };
  EXPECT_EQ(report([&](morvak::FileWriter& writer) {
              morvak::WriteSortedLines(lines, {morvak::RecordLayout::kEveryCopy}, kSmallBudget, morvak::ThreadCount(), writer);
            }),
            std::string("cannot write 'out': ") + std::strerror(EBADF));
}

}  // namespace
}  // namespace morvak::tests
