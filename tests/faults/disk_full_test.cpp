// A full disk in each phase of a run: while the unsorted word file is written, inside the sort
// command, and while the word list is written. Each run ends with its report and status 255;
// every file holds exactly what reached the disk before the failure, the input is unchanged,
// and no temporary file is left. A file cut by a full disk is checked to be the beginning of
// the complete file, cut after whole pages (a tmpfs takes a page of a write whole or not at
// all) or exactly at the size limit (the system writes up to the limit, then refuses).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "fault_fixture.h"
#include "talverin/files/text_line_file.h"

namespace talverin::tests {
namespace {

constexpr std::size_t kPage = 4096;
std::size_t Pages(std::size_t bytes) { return (bytes + kPage - 1) / kPage; }

// 100,000 lines of one word twice: the unsorted and sorted word files are each larger than the
// input, and the word list half as large as they are; half of each is more than a block, so
// the disk fills at the write of a block in the middle of the file, not at its close.
constexpr std::size_t kTextLines = 100000;
static_assert(kTextLines * 6 / 2 > TextLineFile::kBlockSize);

std::string TwiceEachText() {
  std::string text;
  for (std::size_t i = 0; i < kTextLines; ++i) text += WordFor(i) + " " + WordFor(i) + "\r\n";
  return text;
}

enum class Phase { kScanning, kSorting, kCollapsing };

void PrintTo(Phase phase, std::ostream* os) {
  *os << (phase == Phase::kScanning ? "Scanning" : phase == Phase::kSorting ? "Sorting" : "Collapsing");
}

class FullFileSystem : public ::testing::TestWithParam<Phase> {};

// The file system is sized by pages so that the phase's file is the first that does not fit:
// the input and every file of the phases before, and half of the phase's own file.
TEST_P(FullFileSystem, EndsWithTheReportAndKeepsWhatReachedTheDisk) {
  const std::string text = TwiceEachText();
  const RunFiles model = ModelRun(text);
  const Phase phase = GetParam();
  std::size_t pages = Pages(text.size());
  if (phase == Phase::kScanning) pages += Pages(model.unsorted.size()) / 2;
  if (phase == Phase::kSorting) pages += Pages(model.unsorted.size()) + Pages(model.sorted.size()) / 2;
  if (phase == Phase::kCollapsing) {
    pages += Pages(model.unsorted.size()) + Pages(model.sorted.size()) + Pages(model.word_list.size()) / 2;
  }
  SmallFileSystem fs(pages * kPage, 100);
  if (!fs.available()) GTEST_SKIP() << fs.why_unavailable();
  WriteFile(fs.path() + "/book.txt", text);
  RealSort sort;

  const RunResult result = RunProgram(TalverinBinary(), sort.In(fs.path(), {"book.txt"}));

  EXPECT_EQ(result.exit_status, 255);
  const std::string counted = kBanner + Count(2 * kTextLines) + Creating("BOOK.WRD");
  std::vector<std::string> names = {"BOOK.uw", "book.txt"};
  EXPECT_TRUE(SameFile(fs.path() + "/book.txt", text));
  switch (phase) {
    case Phase::kScanning:
      EXPECT_EQ(WithoutAddress(result.output), kBanner + Report("Disk full"));
      EXPECT_TRUE(IsCutAfterWholePieces(ReadFile(fs.path() + "/BOOK.uw"), model.unsorted, kPage));
      break;
    case Phase::kSorting:
      // The sort command fails, removes its temporary output and says why; the run goes on and
      // finds no sorted word file.
      EXPECT_EQ(WithoutAddress(result.output), counted + Report("File not found"));
      EXPECT_NE(result.error_output.find("morvak: "), std::string::npos) << result.error_output;
      EXPECT_TRUE(SameFile(fs.path() + "/BOOK.uw", model.unsorted));
      break;
    case Phase::kCollapsing:
      EXPECT_EQ(WithoutAddress(result.output), counted + Report("Disk full"));
      EXPECT_TRUE(SameFile(fs.path() + "/BOOK.uw", model.unsorted));
      EXPECT_TRUE(SameFile(fs.path() + "/BOOK.sw", model.sorted));
      EXPECT_TRUE(IsCutAfterWholePieces(ReadFile(fs.path() + "/BOOK.wrd"), model.word_list, kPage));
      names = {"BOOK.sw", "BOOK.uw", "BOOK.wrd", "book.txt"};
      break;
  }
  EXPECT_EQ(ListDirectory(fs.path()), names);
}

INSTANTIATE_TEST_SUITE_P(EachPhase, FullFileSystem,
                         ::testing::Values(Phase::kScanning, Phase::kSorting, Phase::kCollapsing),
                         [](const auto& info) {
                           std::ostringstream name;
                           PrintTo(info.param, &name);
                           return name.str();
                         });

// A file size limit as `(ulimit -f N; talverin book.txt)` sets it: SIGXFSZ as the shell leaves
// it, so the signal would end the run unreported if talverin did not ignore it. The limit
// applies to every file alike and the sort command's output is as large as its input, so it
// lands while scanning, or while collapsing when the sorted word file was made without it:
// here one from an earlier run, which a sort command that writes nothing leaves.
TEST(FileSizeLimit, EndsWithDiskFullAndKeepsWhatFitted) {
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "needs prlimit";
  struct LimitCase {
    std::string name;
    std::string text;
    std::optional<std::string> old_sorted;
    rlim_t limit;
    std::string output;
    FileMap files;
  };
  std::string text, words;
  for (int i = 0; i < 20000; ++i) {
    text += "Alpha beta\r\n";
    words += "alpha\r\nbeta\r\n";
  }
  std::string sorted;
  for (std::size_t i = 0; i < 3000; ++i) sorted += WordFor(i) + "\r\n" + WordFor(i) + "\r\n";
  const std::string word_list = ModelRun(sorted).word_list;
  std::vector<LimitCase> cases;
  for (const rlim_t limit : {rlim_t{1000}, rlim_t{64 * 1024}}) {
    cases.push_back({"scanning, limit " + std::to_string(limit), text, std::nullopt, limit,
                     kBanner + Report("Disk full"), {{"book.txt", text}, {"BOOK.uw", words.substr(0, limit)}}});
  }
  for (const rlim_t limit : {rlim_t{8192}, rlim_t{10000}}) {
    cases.push_back({"collapsing, limit " + std::to_string(limit), "Word\r\n", sorted, limit,
                     kBanner + Count(1) + Creating("BOOK.WRD") + Report("Disk full"),
                     {{"book.txt", "Word\r\n"}, {"BOOK.uw", "word\r\n"}, {"BOOK.sw", sorted},
                      {"BOOK.wrd", word_list.substr(0, limit)}}});
  }
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    WriteFile(world.work + "/book.txt", c.text);
    if (c.old_sorted) WriteFile(world.work + "/BOOK.sw", *c.old_sorted);
    world.FakeSort(std::nullopt);
    const char* path = std::getenv("PATH");
    const RunResult result = RunProgram(
        "/usr/bin/prlimit",
        {.arguments = {"--fsize=" + std::to_string(c.limit), TalverinBinary(), "book.txt"},
         .working_directory = world.work,
         .environment_overrides = {"PATH=" + world.bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")}});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(WithoutAddress(result.output), c.output);
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_TRUE(SameFiles(world.Files(), c.files));
  }
}

}  // namespace
}  // namespace talverin::tests
