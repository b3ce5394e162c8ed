// Signals in the middle of a run. talverin itself, sent SIGTERM or SIGKILL in each phase, has
// no handler for either (only Ctrl-C and Ctrl-\ are its business, and those it ignores), so it
// ends at once without closing its files: a file being written then holds every block written
// to the system before the signal and not the block still being filled, so it is the
// beginning of the complete file cut after whole blocks, possibly in the middle of a line.
// Each run is stopped while talverin waits on a FIFO or on its sort command, which makes the
// cut exact. A sort command that dies halfway is not noticed: the run collapses what it left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_fixture.h"
#include "fault_fixture.h"
#include "talverin/files/text_line_file.h"

namespace talverin::tests {
namespace {

constexpr std::size_t kBlock = TextLineFile::kBlockSize;
// What a writer that hands over each full block only when the next byte comes has on disk
// after `written` bytes.
std::size_t HandedOver(std::size_t written) { return written == 0 ? 0 : (written - 1) / kBlock * kBlock; }

// Lines enough that the unsorted word file, 20 bytes a line, is more than two blocks.
constexpr std::size_t kTextLines = 30000;
static_assert(kTextLines * 20 > 2 * kBlock);

std::string ManyWordsText() {
  std::string text;
  for (std::size_t i = 0; i < kTextLines; ++i) text += "Alpha beta gamma\r\n";
  return text;
}

struct KillCase {
  const char* name;
  int signal;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class TalverinKilled : public ::testing::TestWithParam<KillCase> {};

TEST_P(TalverinKilled, WhileScanningLeavesTheBlocksWrittenSoFar) {
  World world;
  world.FakeSort(std::nullopt);
  MakeFifo(world.work + "/book.txt");
  Background run(TalverinBinary(), [&] {
    RunOptions options{.arguments = {"book.txt"}, .working_directory = world.work,
                       .environment_overrides = {"PATH=" + world.bin + ":/usr/bin:/bin"}};
    return options;
  }());
  const int feed = OpenFifoForWriting(world.work + "/book.txt");
  ASSERT_GE(feed, 0);
  const std::string text = ManyWordsText();
  ASSERT_TRUE(WriteAllTo(feed, text));
  const std::string unsorted = ModelRun(text).unsorted;
  const std::size_t on_disk = HandedOver(unsorted.size());
  // Every line sent has been scanned once the blocks before the last are on disk.
  ASSERT_TRUE(Eventually([&] { return SizeOf(world.work + "/BOOK.uw") == static_cast<long long>(on_disk); }));
  run.Signal(GetParam().signal);
  const RunResult result = run.Wait();
  ::close(feed);

  EXPECT_EQ(result.signal, GetParam().signal);
  EXPECT_EQ(result.output, kBanner);
  EXPECT_TRUE(SameFile(world.work + "/BOOK.uw", unsorted.substr(0, on_disk)));
  EXPECT_TRUE(IsCutAfterWholePieces(ReadFile(world.work + "/BOOK.uw"), unsorted, kBlock));
  EXPECT_EQ(ListDirectory(world.work), (std::vector<std::string>{"BOOK.uw", "book.txt"}));
  EXPECT_FALSE(world.SortArguments().has_value());
}

// The sort command runs in a process of its own and is not stopped with talverin: it ends in
// its own time and leaves its sorted word file; the unsorted word file was closed before it
// started, and the word list is never made.
TEST_P(TalverinKilled, WhileSortingLeavesTheWordFilesWhole) {
  AdoptOrphans();
  World world;
  const std::string text = ManyWordsText();
  const RunFiles model = ModelRun(text);
  WriteFile(world.work + "/book.txt", text);
  WriteFile(world.bin + "/sorted", model.sorted);
  HeldSort sort(world.bin);
  Background run(TalverinBinary(), RunOptions{.arguments = {"book.txt"}, .working_directory = world.work,
                                              .environment_overrides = {"PATH=" + world.bin + ":/usr/bin:/bin"}});
  ASSERT_TRUE(sort.Started());
  run.Signal(GetParam().signal);
  const RunResult result = run.Wait();
  const int sort_status = sort.Release();

  EXPECT_EQ(result.signal, GetParam().signal);
  EXPECT_EQ(result.output, kBanner + Count(3 * kTextLines));
  EXPECT_TRUE(WIFEXITED(sort_status) && WEXITSTATUS(sort_status) == 0);
  EXPECT_TRUE(
      SameFiles(world.Files(), (FileMap{{"book.txt", text}, {"BOOK.uw", model.unsorted}, {"BOOK.sw", model.sorted}})));
}

TEST_P(TalverinKilled, WhileCollapsingLeavesTheBlocksWrittenSoFar) {
  World world;
  WriteFile(world.work + "/book.txt", "Word\r\n");
  // The sorted word file is a FIFO that the test fills, so the collapsing waits for it.
  WriteExecutable(world.bin + "/morvak", "#!/bin/sh\nmkfifo \"$2\"\n");
  Background run(TalverinBinary(), RunOptions{.arguments = {"book.txt"}, .working_directory = world.work,
                                              .environment_overrides = {"PATH=" + world.bin + ":/usr/bin:/bin"}});
  ASSERT_TRUE(Eventually([&] { return FileExists(world.work + "/BOOK.sw"); }));
  const int feed = OpenFifoForWriting(world.work + "/BOOK.sw");
  ASSERT_GE(feed, 0);
  // More than two blocks of distinct words.
  constexpr std::size_t kSortedLines = 100000;
  std::string sorted;
  for (std::size_t i = 0; i < kSortedLines; ++i) sorted += WordFor(i) + "\r\n";
  ASSERT_TRUE(WriteAllTo(feed, sorted));
  // The last line read is held until the line after it shows it ends its stretch.
  const std::size_t written = sorted.size() - (WordFor(kSortedLines - 1).size() + 2);
  const std::size_t on_disk = HandedOver(written);
  ASSERT_TRUE(Eventually([&] { return SizeOf(world.work + "/BOOK.wrd") == static_cast<long long>(on_disk); }));
  run.Signal(GetParam().signal);
  const RunResult result = run.Wait();
  ::close(feed);

  EXPECT_EQ(result.signal, GetParam().signal);
  EXPECT_EQ(result.output, kBanner + Count(1) + Creating("BOOK.WRD"));
  EXPECT_TRUE(SameFiles(world.Files(), (FileMap{{"book.txt", "Word\r\n"},
                                                {"BOOK.uw", "word\r\n"},
                                                {"BOOK.sw", "<not a file>"},
                                                {"BOOK.wrd", sorted.substr(0, on_disk)}})));
  EXPECT_TRUE(IsCutAfterWholePieces(ReadFile(world.work + "/BOOK.wrd"), sorted, kBlock));
}

INSTANTIATE_TEST_SUITE_P(BySignal, TalverinKilled,
                         ::testing::Values(KillCase{"Term", SIGTERM}, KillCase{"Kill", SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stand-in that writes half of a sorted word file, cut inside a line, and kills itself:
// the run goes on, and the cut line, having no line end, is still a line of the word list.
TEST(SortCommandKilled, HalfwayTheRunCollapsesWhatItLeft) {
  World world;
  std::string text;
  for (std::size_t i = 0; i < 200; ++i) text += WordFor(i / 2) + " " + WordFor(i / 3, 6) + "\r\n";
  const RunFiles model = ModelRun(text);
  const std::string half = model.sorted.substr(0, model.sorted.size() / 2 + 3);
  ASSERT_NE(half.back(), '\n');
  WriteFile(world.work + "/book.txt", text);
  WriteFile(world.bin + "/sorted", model.sorted);
  WriteExecutable(world.bin + "/morvak",
                  "#!/bin/sh\n"
                  "head -c " + std::to_string(half.size()) + " \"$(dirname \"$0\")/sorted\" > \"$2\"\n"
                  "kill -KILL $$\n");
  const RunResult result = world.Run({"book.txt"});
  EXPECT_EQ(result.output, kBanner + Count(400) + Creating("BOOK.WRD"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(SameFiles(world.Files(), (FileMap{{"book.txt", text},
                                                {"BOOK.uw", model.unsorted},
                                                {"BOOK.sw", half},
                                                {"BOOK.wrd", ModelRun(half).word_list}})));
}

// The real sort command, stopped while it reads: its new output never got a name and the old
// sorted word file stays as it was, which the run, seeing the sort fail, counts as missing. It
// reads from a FIFO the test fills, through a stand-in that puts the FIFO in place of its input.
TEST(SortCommandKilled, RealSortStoppedMidwayLeavesNoOutputBehind) {
  World world;
  const std::string text = ManyWordsText();
  const RunFiles model = ModelRun(text);
  WriteFile(world.work + "/book.txt", text);
  WriteFile(world.work + "/BOOK.sw", "old\r\n");
  MakeFifo(world.bin + "/feed");
  WriteExecutable(world.bin + "/morvak",
                  "#!/bin/sh\n"
                  "dir=$(dirname \"$0\")\n"
                  "echo $$ > \"$dir/pid.new\" && mv \"$dir/pid.new\" \"$dir/pid\"\n"
                  "exec '" + MorvakBinary() + "' \"$dir/feed\" \"$2\"\n");
  Background run(TalverinBinary(), RunOptions{.arguments = {"book.txt"}, .working_directory = world.work,
                                              .environment_overrides = {"PATH=" + world.bin + ":/usr/bin:/bin"}});
  ASSERT_TRUE(Eventually([&] { return FileExists(world.bin + "/pid"); }));
  const pid_t sort_pid = std::stoi(ReadFile(world.bin + "/pid"));
  const int feed = OpenFifoForWriting(world.bin + "/feed");
  ASSERT_GE(feed, 0);
  ASSERT_TRUE(WriteAllTo(feed, model.unsorted.substr(0, model.unsorted.size() / 2)));
  ASSERT_TRUE(Eventually([&] {
    int unread = 0;
    return ::ioctl(feed, FIONREAD, &unread) == 0 && unread == 0;
  }));
  ::kill(sort_pid, SIGTERM);
  const RunResult result = run.Wait();
  ::close(feed);

  EXPECT_EQ(WithoutAddress(result.output), kBanner + Count(3 * kTextLines) + Creating("BOOK.WRD") + Report("File not found"));
  EXPECT_EQ(result.exit_status, 255);
  EXPECT_NE(result.error_output.find("morvak: stopped by a signal"), std::string::npos) << result.error_output;
  EXPECT_TRUE(
      SameFiles(world.Files(), (FileMap{{"book.txt", text}, {"BOOK.uw", model.unsorted}, {"BOOK.sw", "old\r\n"}})));
}

}  // namespace
}  // namespace talverin::tests
