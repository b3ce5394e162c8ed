// Inputs that change while they are read. A FIFO delivers the text in pieces of any size, cut
// anywhere, CR LF pairs and words included, and must give the same run as the whole file.
// A file another process appends to is read up to wherever its end was when a read came back
// empty: the run is then the complete run of a beginning of the final file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::vector<std::string> LinesOf(const std::string& file) { return reference::CutLines(file); }

TEST(ChangingInput, FileAppendedToWhileReadGivesTheRunOfABeginning) {
  const std::string start = MixedText();
  TempDir work;
  WriteFile(work / "book.txt", start);
  // Another process appends line after line, one write each, while the run reads.
  const pid_t appender = ::fork();
  ASSERT_GE(appender, 0);
  if (appender == 0) {
    const int fd = ::open((work / "book.txt").c_str(), O_WRONLY | O_APPEND);
    for (std::size_t i = 0; i < 50000; ++i) {
      const std::string line = "Appended " + WordFor(i) + "-line\r\n";
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
    }
    ::_exit(0);
  }
  RealSort sort;
  const RunResult result = RunProgram(TalverinBinary(), sort.In(work.path(), {"book.txt"}));
  int status = 0;
  ::waitpid(appender, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The words read are those of the final file, except that the last may be cut short where
  // the read stopped; and all of the text there before the run began was read.
  const std::string final_text = ReadFile(work / "book.txt");
  const std::vector<std::string> read = LinesOf(ReadFile(work / "BOOK.uw"));
  const std::vector<std::string> all = LinesOf(ModelRun(final_text).unsorted);
  const std::vector<std::string> before = LinesOf(ModelRun(start).unsorted);
  ASSERT_GE(read.size(), before.size());
  ASSERT_LE(read.size(), all.size());
  for (std::size_t i = 0; i + 1 < read.size(); ++i) ASSERT_EQ(read[i], all[i]) << i;
  EXPECT_EQ(all[read.size() - 1].compare(0, read.back().size(), read.back()), 0) << read.back();
  EXPECT_EQ(result.output, kBanner + Count(read.size()) + Creating("BOOK.WRD"));
  EXPECT_EQ(result.exit_status, 0);
  // The later phases see only the unsorted word file, which no longer changes.
  const RunFiles model = ModelRun(ReadFile(work / "BOOK.uw"));
  EXPECT_TRUE(SameFile(work / "BOOK.sw", model.sorted));
  EXPECT_TRUE(SameFile(work / "BOOK.wrd", model.word_list));
}

}  // namespace
}  // namespace talverin::tests
