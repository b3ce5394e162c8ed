// Writing sorted lines on several threads gives each line and CR LF as many times as it
// occurred, in order, wherever the stretches are cut: equal neighbours on either side of a cut, counts
// above one, lines of every length, and lines whose records outgrow a stretch's buffer. Held
// lines are written with their equals joined, in every layout. A refused write fails with the
// one-thread writer's report.
#include <gtest/gtest.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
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

// 30,000 lines and their copies, 11 MB, are few enough to be written on the calling thread;
// 70,000 are written on several.
TEST_F(LineOutputTest, ThreadsGiveEveryLineAsOftenAsItOccurred) {
  for (const std::size_t line_count : {30000, 70000}) {
    std::vector<std::string> texts;
    std::vector<std::uint64_t> counts;
    for (std::size_t i = 0; i < line_count; ++i) {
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
    EXPECT_TRUE(SameBytes(written, "before\r\n" + expected)) << line_count << " lines";
  }
}

// Held lines, sorted with their equals next to them, are joined as they are written: in every
// layout the bytes of the distinct lines with how often each stood there, runs of every length
// next to the groups' cuts included, a run whose records outgrow a group's buffer and a line
// longer than one; on several threads and on one.
TEST_F(LineOutputTest, HeldLinesAreWrittenWithTheirEqualsJoined) {
  std::map<std::string, std::uint64_t> model;
  for (std::size_t i = 0; i < 20000; ++i) model[std::to_string(i * 7) + std::string(i % 40, 'h')] = 1 + i % 3;
  model["often"] = 100000;
  model["long"] = 2;
  model[std::string(300000, 'x')] = 3;
  // Each line once, a long one after its length, as a table stores them.
  std::vector<std::string> stored;
  for (const auto& [line, count] : model) {
    std::string bytes(morvak::StoresLength(line.size()) ? sizeof(std::uint64_t) : 0, '\0');
    const std::uint64_t length = line.size();
    if (!bytes.empty()) std::memcpy(bytes.data(), &length, sizeof length);
    stored.push_back(bytes + line);
  }
  std::vector<morvak::HeldLine> held;
  std::size_t i = 0;
  for (const auto& [line, count] : model) {
    const char* const bytes = stored[i++].data() + (morvak::StoresLength(line.size()) ? sizeof(std::uint64_t) : 0);
    held.insert(held.end(), count, morvak::HeldLineAt(bytes, line.size()));
  }

  for (const morvak::RecordLayout layout :
       {morvak::RecordLayout::kEveryCopy, morvak::RecordLayout::kOnce, morvak::RecordLayout::kCounted}) {
    std::string expected;
    for (const auto& [line, count] : model) {
      if (layout == morvak::RecordLayout::kCounted) {
        char field[32];
        std::snprintf(field, sizeof field, "%7" PRIu64 " ", count);
        expected += field;
      }
      const std::uint64_t copies = layout == morvak::RecordLayout::kEveryCopy ? count : 1;
      for (std::uint64_t n = 0; n < copies; ++n) expected += line + "\r\n";
    }
    for (const unsigned threads : {0u, 1u}) {
      const std::string written = Written("held", [&](morvak::FileWriter& writer) {
        morvak::WriteSortedLines(std::span<const morvak::HeldLine>(held), {layout}, kSmallBudget,
                                 morvak::ThreadCount(threads), writer);
      });
      EXPECT_TRUE(SameBytes(written, expected)) << "layout " << static_cast<int>(layout) << ", thread limit " << threads;
    }
  }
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
