// Runs a hostile user sets up cheaply: a derived name that is a FIFO, socket or device, which
// fails at the moment the run would open it for writing, without waiting on it or writing to
// it; a second run of the same base name while the first is held at its sort step, which
// finds the unsorted word file locked and touches nothing; names holding bytes a terminal
// acts on, which every diagnostic of both programs escapes. Each case is one whole run of a
// built program (talverin with TALVERIN_EXPLAIN=1), asserting its console bytes, its
// standard error, its exit status and every file of its directory afterwards.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "e2e_fixture.h"
#include "fault_fixture.h"

namespace talverin::tests {
namespace {

const std::string kText = "The cat\r\nthe dog\r\n";
const std::string kUnsorted = Lines({"the", "cat", "the", "dog"});
const std::string kSorted = Lines({"cat", "dog", "the", "the"});
const std::string kNotAFile = "<not a file>";

// What the case expects, from the world it ran in.
struct Expected {
  std::string output;        // standard output, the report's address masked
  std::string error_output;  // talverin's explanation, or morvak's message
  int exit_status;
  std::map<std::string, std::string> files;  // every entry of the working directory
};

// What a case's setup keeps going while the run is made; nothing for most.
using Held = std::shared_ptr<void>;

enum class Program { kTalverin, kMorvak };

struct HostileCase {
  const char* name;
  std::function<Held(const World&)> setup;
  std::vector<std::string> arguments;
  std::function<Expected(const World&)> expected;
  Program program = Program::kTalverin;
  std::string directory = {};  // where it runs, below the working directory; made by setup
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
}

// A run of book.txt held at its sort step until this is destroyed, which lets it go on and
// waits for its end.
class FirstRunHeld {
 public:
  explicit FirstRunHeld(const World& world)
      : sort_(world.bin),
        run_(TalverinBinary(), RunOptions{.arguments = {"book.txt"}, .working_directory = world.work,
                                          .environment_overrides = {"PATH=" + world.bin + ":/usr/bin:/bin"}}) {
    EXPECT_TRUE(sort_.Started());
  }
  ~FirstRunHeld() { Release(); }
  FirstRunHeld(const FirstRunHeld&) = delete;
  FirstRunHeld& operator=(const FirstRunHeld&) = delete;

  pid_t sort_pid() const { return sort_.pid(); }
  RunResult Release() {
    if (released_) return {};
    released_ = true;
    sort_.Release();
    return run_.Wait();
  }

 private:
  HeldSort sort_;
  Background run_;
  bool released_ = false;
};

const std::string kOtherText = "Other words\r\n";
// A directory name that clears the screen, homes the cursor and breaks the line.
const std::string kClearingDirectory = "dir\x1b[2J\x1b[Hx\ny";

std::string NotRegular(const World& w, const std::string& name, const std::string& kind) {
  return "talverin: cannot create " + w.work + "/" + name + ": it is " + kind +
         ", not a regular file (Path/File access error)\n";
}

const std::string kAccessError = Report("Path/File access error");

const HostileCase kCases[] = {
    {"UnsortedWordFileIsAFifo", [](const World& w) -> Held { MakeFifo(w.work + "/BOOK.uw"); return {}; }, {"book.txt"},
     [](const World& w) {
       return Expected{kBanner + kAccessError, NotRegular(w, "BOOK.uw", "a FIFO"), 255,
                       {{"book.txt", kText}, {"BOOK.uw", kNotAFile}}};
     }},
    {"UnsortedWordFileIsASocket", [](const World& w) -> Held { MakeSocket(w.work + "/BOOK.uw"); return {}; }, {"book.txt"},
     [](const World& w) {
       return Expected{kBanner + kAccessError, NotRegular(w, "BOOK.uw", "a socket"), 255,
                       {{"book.txt", kText}, {"BOOK.uw", kNotAFile}}};
     }},
    // The sort command is never started: it would write the FIFO in order, waiting for a reader.
    {"SortedWordFileIsAFifo", [](const World& w) -> Held { MakeFifo(w.work + "/BOOK.sw"); return {}; }, {"book.txt"},
     [](const World& w) {
       return Expected{kBanner + Count(4) + kAccessError, NotRegular(w, "BOOK.sw", "a FIFO"), 255,
                       {{"book.txt", kText}, {"BOOK.uw", kUnsorted}, {"BOOK.sw", kNotAFile}}};
     }},
    {"WordListIsAFifo", [](const World& w) -> Held { MakeFifo(w.work + "/book.WRD"); return {}; }, {"book.txt"},
     [](const World& w) {
       return Expected{kBanner + Count(4) + Creating("BOOK.WRD") + kAccessError, NotRegular(w, "book.WRD", "a FIFO"),
                       255, {{"book.txt", kText}, {"BOOK.uw", kUnsorted}, {"BOOK.sw", kSorted}, {"book.WRD", kNotAFile}}};
     }},
    // A link to a device is the device: nothing is written to it.
    {"WordListLeadsToADevice", [](const World& w) -> Held {
       EXPECT_EQ(::symlink("/dev/null", (w.work + "/BOOK.wrd").c_str()), 0);
       return {};
     },
     {"book.txt"},
     [](const World& w) {
       return Expected{kBanner + Count(4) + Creating("BOOK.WRD") + kAccessError,
                       NotRegular(w, "BOOK.wrd", "a character device"), 255,
                       {{"book.txt", kText}, {"BOOK.uw", kUnsorted}, {"BOOK.sw", kSorted}, {"BOOK.wrd", kNotAFile}}};
     }},
    // book.doc shares the base name BOOK. with book.txt, whose run holds BOOK.uw locked.
    {"SecondRunOfTheSameBaseName",
     [](const World& w) -> Held {
       WriteFile(w.work + "/book.doc", kOtherText);
       return std::make_shared<FirstRunHeld>(w);
     },
     {"book.doc"},
     [](const World& w) {
       return Expected{kBanner + Report("Permission denied"),
                       "talverin: cannot lock " + w.work + "/BOOK.uw: another process holds a lock on it, as another "
                       "run with the same base name does (Permission denied)\n",
                       255, {{"book.txt", kText}, {"book.doc", kOtherText}, {"BOOK.uw", kUnsorted}}};
     }},
    // Names in diagnostics: every byte a terminal would act on is escaped, so each stays one
    // line; printable UTF-8 stays, and the run's own console lines keep their bytes.
    {"RefusedNameWithATitleSequence", [](const World&) -> Held { return {}; }, {"\x1b]0;PWNED\a\x1b[31mred.txt"},
     [](const World&) {
       return Expected{kBanner + Report("Bad file name"),
                       "talverin: the name $'\\e'']0;PWNED'$'\\a\\e''[31MRED.TXT' holds a byte no file name may "
                       "hold (Bad file name)\n",
                       255, {{"book.txt", kText}}};
     }},
    {"WorkingDirectoryThatClearsTheScreen",
     [](const World& w) -> Held {
       EXPECT_EQ(::mkdir((w.work + "/" + kClearingDirectory).c_str(), 0755), 0);
       return {};
     },
     {"missing.txt"},
     [](const World& w) {
       return Expected{kBanner + Report("File not found"),
                       "talverin: cannot open 'missing.txt': looked for '" + w.work +
                           "/dir'$'\\e''[2J'$'\\e''[Hx'$'\\n''y/MISSING.TXT': "
                       "No such file or directory (File not found)\n",
                       255, {{"book.txt", kText}, {kClearingDirectory, kNotAFile}}};
     },
     Program::kTalverin, kClearingDirectory},
    {"CsiByteInAName", [](const World&) -> Held { return {}; }, {"a\x9b" "b.txt"},
     [](const World& w) {
       return Expected{kBanner + Report("File not found"),
                       "talverin: cannot open 'a'$'\\x9b''b.txt': looked for '" + w.work +
                           "/A'$'\\x9b''B.TXT': No such file or directory (File "
                       "not found)\n",
                       255, {{"book.txt", kText}}};
     }},
    {"PrintableUtf8InAName", [](const World&) -> Held { return {}; }, {"\xc3\xbcn\xc3\xaf.txt"},
     [](const World& w) {
       return Expected{kBanner + Report("File not found"),
                       "talverin: cannot open '\xc3\xbcn\xc3\xaf.txt': looked for " + w.work +
                           "/\xc3\xbcN\xc3\xaf.TXT: No such file or directory (File "
                       "not found)\n",
                       255, {{"book.txt", kText}}};
     }},
    {"ConsoleLinesKeepTheBytesOfTheName",
     [](const World& w) -> Held {
       WriteFile(w.work + "/a\x9b.txt", kText);
       return {};
     },
     {"a\x9b.txt"},
     [](const World&) {
       return Expected{kBanner + Count(4) + Creating("A\x9b.WRD"), "", 0,
                       {{"book.txt", kText}, {"a\x9b.txt", kText}, {"A\x9b.uw", kUnsorted}, {"A\x9b.sw", kSorted},
                        {"A\x9b.wrd", Lines({"cat", "dog", "the"})}}};
     }},
    {"MorvakInputThatForgesALine", [](const World&) -> Held { return {}; },
     {"no\x1b[2Jfile\nmorvak: fake line", "out"},
     [](const World&) {
       return Expected{"", "morvak: cannot open 'no'$'\\e''[2Jfile'$'\\n''morvak: fake line': No such file or directory\n",
                       1, {{"book.txt", kText}}};
     },
     Program::kMorvak},
    {"MorvakOutputInAMissingDirectory", [](const World&) -> Held { return {}; }, {"book.txt", "no\x1b[1m/out"},
     [](const World&) {
       return Expected{"", "morvak: cannot create 'no'$'\\e''[1m/out': No such file or directory\n", 1,
                       {{"book.txt", kText}}};
     },
     Program::kMorvak},
    {"MorvakOptionWithACsiByte", [](const World&) -> Held { return {}; }, {"--\x9b", "book.txt", "out"},
     [](const World&) {
       return Expected{"", "morvak: unrecognized option '--'$'\\x9b' (try 'morvak --help')\n", 2,
                       {{"book.txt", kText}}};
     },
     Program::kMorvak},
};

class HostileRun : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileRun, EndsAsItMustAndLeavesEveryFileAsItMust) {
  const HostileCase& c = GetParam();
  World world;
  world.FakeSort(kSorted);
  WriteFile(world.work + "/book.txt", kText);
  const Held held = c.setup(world);
  const Expected expected = c.expected(world);

  const std::string directory = c.directory.empty() ? world.work : world.work + "/" + c.directory;
  const RunResult result =
      RunProgram(c.program == Program::kTalverin ? TalverinBinary() : MorvakBinary(),
                 {.arguments = c.arguments, .working_directory = directory,
                  .environment_overrides = {"TALVERIN_EXPLAIN=1", "PATH=" + world.bin + ":/usr/bin:/bin"}});

  EXPECT_EQ(WithoutAddress(result.output), expected.output);
  EXPECT_EQ(result.error_output, expected.error_output);
  EXPECT_EQ(result.exit_status, expected.exit_status);
  EXPECT_TRUE(SameFiles(world.Files(), expected.files));
}

// The lock the second run met is the first run's alone: the sort command it starts has no
// descriptor of the unsorted word file, the first run ends with its own words, and the lock
// ends with it, so the second run then succeeds.
TEST(SameBaseName, TheLockIsHeldByTheRunAloneAndEndsWithIt) {
  World world;
  WriteFile(world.work + "/book.txt", kText);
  WriteFile(world.work + "/book.doc", kOtherText);
  WriteFile(world.bin + "/sorted", kSorted);
  FirstRunHeld first(world);
  const std::string descriptors = "/proc/" + std::to_string(first.sort_pid()) + "/fd";
  for (const std::string& fd : ListDirectory(descriptors)) {
    char target[4096] = {};
    ::readlink((descriptors + "/" + fd).c_str(), target, sizeof target - 1);
    EXPECT_EQ(std::string(target).find("BOOK.uw"), std::string::npos) << fd << " -> " << target;
  }
  const RunResult locked_out = world.Run({"book.doc"});
  const RunResult first_result = first.Release();
  world.FakeSort(Lines({"other", "words"}));
  const RunResult second = world.Run({"book.doc"});

  EXPECT_EQ(WithoutAddress(locked_out.output), kBanner + Report("Permission denied"));
  EXPECT_EQ(first_result.output, kBanner + Count(4) + Creating("BOOK.WRD"));
  EXPECT_EQ(first_result.exit_status, 0);
  EXPECT_EQ(second.output, kBanner + Count(2) + Creating("BOOK.WRD"));
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_TRUE(SameFiles(world.Files(), (FileMap{{"book.txt", kText},
                                                {"book.doc", kOtherText},
                                                {"BOOK.uw", Lines({"other", "words"})},
                                                {"BOOK.sw", Lines({"other", "words"})},
                                                {"BOOK.wrd", Lines({"other", "words"})}})));
}

INSTANTIATE_TEST_SUITE_P(EachCase, HostileRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talverin::tests
