// Faults of the device and the system that no real file system makes at will, met by whole
// runs: a library preloaded into talverin (linked dynamically for it) fails one call with the
// errno a failing disk, a missing or unknown medium, a lock held by another program or a lack
// of memory gives. Each run ends with its exact report after the lines of the phases before
// it; every file holds what it must (the files before complete, the one being written the
// beginning of its complete bytes, with something on disk), and the input is unchanged. A
// file system mounted read-only gives the write-protected disk for real.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "e2e_fixture.h"
#include "fault_fixture.h"
#include "preloaded_fault.h"

namespace talverin::tests {
namespace {

// 250,000 lines of one word twice: the unsorted and sorted word files are 3 MB each, the word
// list half that, each much larger than any buffer a writer holds back.
std::string TwiceEachText() {
  std::string text;
  for (std::size_t i = 0; i < 250000; ++i) text += WordFor(i) + " " + WordFor(i) + "\r\n";
  return text;
}

enum class Phase { kScanning, kSorting, kCollapsing };
enum class Holds { kComplete, kBeginning, kNothing };

struct InjectedCase {
  const char* name;
  const char* call;
  int error;
  const char* path_end;
  unsigned long long after;  // bytes that pass before the call fails
  const char* message;
  Phase phase;                           // the report follows the console lines before it
  std::map<std::string, Holds> written;  // every file the run leaves beside the input
};
void PrintTo(const InjectedCase& c, std::ostream* os) { *os << c.name; }

std::string LinesBefore(Phase phase, std::size_t words) {
  if (phase == Phase::kScanning) return kBanner;
  if (phase == Phase::kSorting) return kBanner + Count(words);
  return kBanner + Count(words) + Creating("BOOK.WRD");
}

std::vector<std::string> Injecting(const InjectedCase& c) { return PreloadedFault(c.call, c.error, c.path_end, c.after); }

class InjectedFault : public ::testing::TestWithParam<InjectedCase> {};

TEST_P(InjectedFault, EndsWithItsReportAndKeepsWhatReachedTheDisk) {
  const InjectedCase& c = GetParam();
  static const std::string text = TwiceEachText();
  static const RunFiles model = ModelRun(text);
  const std::map<std::string, const std::string*> complete = {
      {"BOOK.uw", &model.unsorted}, {"BOOK.sw", &model.sorted}, {"BOOK.wrd", &model.word_list}};
  TempDir work;
  WriteFile(work / "book.txt", text);
  RealSort sort(PreloadableMorvak());

  const RunResult result = RunProgram(PreloadableTalverin(),
                                      sort.In(work.path(), {"book.txt"}, RunOptions{.environment_overrides = Injecting(c)}));

  EXPECT_EQ(WithoutAddress(result.output), LinesBefore(c.phase, 500000) + Report(c.message)) << result.error_output;
  EXPECT_EQ(result.exit_status, 255);
  EXPECT_TRUE(SameBytes(ReadFile(work / "book.txt"), text));
  std::vector<std::string> names = {"book.txt"};
  for (const auto& [name, holds] : c.written) {
    names.push_back(name);
    const std::string bytes = ReadFile(work / name);
    const std::string& whole = *complete.at(name);
    switch (holds) {
      case Holds::kComplete:
        EXPECT_TRUE(SameBytes(bytes, whole)) << name;
        break;
      case Holds::kBeginning:
        EXPECT_GT(bytes.size(), 0u) << name;
        EXPECT_LE(bytes.size(), c.after) << name;
        EXPECT_TRUE(SameBytes(bytes, whole.substr(0, bytes.size()))) << name;
        break;
      case Holds::kNothing:
        EXPECT_TRUE(SameBytes(bytes, "")) << name;
        break;
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListDirectory(work.path()), names);
}

INSTANTIATE_TEST_SUITE_P(
    EachFault, InjectedFault,
    ::testing::Values(
        InjectedCase{"InputOnADriveNotReady", "open", ENOMEDIUM, "book.txt", 0, "Disk not ready", Phase::kScanning, {}},
        InjectedCase{"InputReadFailsOnTheDevice", "read", EIO, "book.txt", 0, "Device I/O error", Phase::kScanning,
                     {{"BOOK.uw", Holds::kNothing}}},
        InjectedCase{"UnsortedWordFileWriteFault", "write", EIO, "BOOK.uw", 2000000, "Device fault",
                     Phase::kScanning, {{"BOOK.uw", Holds::kBeginning}}},
        InjectedCase{"UnsortedWordFileCloseFault", "close", EIO, "BOOK.uw", 0, "Device fault", Phase::kScanning,
                     {{"BOOK.uw", Holds::kComplete}}},
        InjectedCase{"NoMemoryToStartTheSort", "posix_spawn", ENOMEM, "", 0, "Out of memory", Phase::kSorting,
                     {{"BOOK.uw", Holds::kComplete}}},
        InjectedCase{"SortedWordFileLockedByAnother", "read", EAGAIN, "BOOK.sw", 0, "Permission denied",
                     Phase::kCollapsing,
                     {{"BOOK.uw", Holds::kComplete}, {"BOOK.sw", Holds::kComplete}, {"BOOK.wrd", Holds::kNothing}}},
        InjectedCase{"WordListOnAnUnknownMedium", "write", EMEDIUMTYPE, "BOOK.wrd", 1200000, "Disk-media error",
                     Phase::kCollapsing,
                     {{"BOOK.uw", Holds::kComplete}, {"BOOK.sw", Holds::kComplete}, {"BOOK.wrd", Holds::kBeginning}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The input on a file system that is then mounted read-only: the unsorted word file cannot be
// created, and nothing is made.
TEST(ReadOnlyFileSystem, RefusesTheUnsortedWordFileWithPermissionDenied) {
  SmallFileSystem fs(1 << 20, 100);
  if (!fs.available()) GTEST_SKIP() << fs.why_unavailable();
  const std::string text = "The cat\r\nthe dog\r\n";
  WriteFile(fs.path() + "/book.txt", text);
  if (::mount(nullptr, fs.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
    GTEST_SKIP() << "remounting read-only: " << std::strerror(errno);
  }
  RealSort sort;
  const RunResult result = RunProgram(TalverinBinary(), sort.In(fs.path(), {"book.txt"}));
  EXPECT_EQ(WithoutAddress(result.output), kBanner + Report("Permission denied"));
  EXPECT_EQ(result.exit_status, 255);
  EXPECT_EQ(ListDirectory(fs.path()), std::vector<std::string>{"book.txt"});
  EXPECT_TRUE(SameFile(fs.path() + "/book.txt", text));
}

// A failed close, explained as one. A file read to its end gave every byte it had, so its
// close failing loses nothing: the run completes, and nothing is explained. A written file
// whose close fails may not hold what was written: the run ends there.
struct CloseCase {
  const char* name;
  const char* path_end;
  std::string output;  // the report's address masked
  const char* explanation;  // after "talverin: cannot close <directory>/"; nothing when empty
  int exit_status;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class InjectedCloseFault : public ::testing::TestWithParam<CloseCase> {};

TEST_P(InjectedCloseFault, FailsTheRunOnlyWhenAWrittenFileMayBeShort) {
  const CloseCase& c = GetParam();
  const std::string text = "The cat\r\nthe dog\r\n";
  const RunFiles model = ModelRun(text);
  TempDir work;
  WriteFile(work / "book.txt", text);
  RealSort sort(PreloadableMorvak());
  std::vector<std::string> environment = PreloadedFault("close", EIO, c.path_end);
  environment.push_back("TALVERIN_EXPLAIN=1");

  const RunResult result = RunProgram(PreloadableTalverin(),
                                      sort.In(work.path(), {"book.txt"}, RunOptions{.environment_overrides = environment}));

  EXPECT_EQ(WithoutAddress(result.output), c.output);
  EXPECT_EQ(result.error_output, *c.explanation == '\0' ? "" : "talverin: cannot close " + work.path() + "/" +
                                                               c.explanation + "\n");
  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_TRUE(SameFile(work / "book.txt", text));
  EXPECT_TRUE(SameFile(work / "BOOK.uw", model.unsorted));
  EXPECT_TRUE(SameFile(work / "BOOK.sw", model.sorted));
  EXPECT_TRUE(SameFile(work / "BOOK.wrd", model.word_list));
  EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"BOOK.sw", "BOOK.uw", "BOOK.wrd", "book.txt"}));
}

const std::string kCompleteRun = kBanner + Count(4) + Creating("BOOK.WRD");

INSTANTIATE_TEST_SUITE_P(
    EachFile, InjectedCloseFault,
    ::testing::Values(CloseCase{"TextFileReadWhole", "book.txt", kCompleteRun, "", 0},
                      CloseCase{"SortedWordFileReadWhole", "BOOK.sw", kCompleteRun, "", 0},
                      CloseCase{"WordListWritten", "BOOK.wrd", kCompleteRun + Report("Device fault"),
                                "BOOK.wrd: Input/output error (Device fault)", 255}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talverin::tests
