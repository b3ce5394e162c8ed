// Runs a hostile user sets up cheaply: a derived name that is a FIFO, socket or device, which
// fails at the moment the run would open it for writing, without waiting on it or writing to
// it. Each case is one whole run of the built talverin with TALVERIN_EXPLAIN=1, asserting its
// console bytes, its explanation, its exit status and every file of its directory afterwards.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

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
  std::string output;  // standard output, the report's address masked
  std::string explanation;
  int exit_status;
  std::map<std::string, std::string> files;  // every entry of the working directory
};

struct HostileCase {
  const char* name;
  std::function<void(const World&)> setup;
  std::vector<std::string> arguments;
  std::function<Expected(const World&)> expected;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
}

std::string NotRegular(const World& w, const std::string& name, const std::string& kind) {
  return "talverin: cannot create " + w.work + "/" + name + ": it is " + kind +
         ", not a regular file (Path/File access error)\n";
}

const std::string kAccessError = Report("Path/File access error");

const HostileCase kCases[] = {
    {"UnsortedWordFileIsAFifo", [](const World& w) { MakeFifo(w.work + "/BOOK.uw"); }, {"book.txt"},
     [](const World& w) {
       return Expected{kBanner + kAccessError, NotRegular(w, "BOOK.uw", "a FIFO"), 255,
                       {{"book.txt", kText}, {"BOOK.uw", kNotAFile}}};
     }},
    {"UnsortedWordFileIsASocket", [](const World& w) { MakeSocket(w.work + "/BOOK.uw"); }, {"book.txt"},
     [](const World& w) {
       return Expected{kBanner + kAccessError, NotRegular(w, "BOOK.uw", "a socket"), 255,
                       {{"book.txt", kText}, {"BOOK.uw", kNotAFile}}};
     }},
    // The sort command is never started: it would write the FIFO in order, waiting for a reader.
    {"SortedWordFileIsAFifo", [](const World& w) { MakeFifo(w.work + "/BOOK.sw"); }, {"book.txt"},
     [](const World& w) {
       return Expected{kBanner + Count(4) + kAccessError, NotRegular(w, "BOOK.sw", "a FIFO"), 255,
                       {{"book.txt", kText}, {"BOOK.uw", kUnsorted}, {"BOOK.sw", kNotAFile}}};
     }},
    {"WordListIsAFifo", [](const World& w) { MakeFifo(w.work + "/book.WRD"); }, {"book.txt"},
     [](const World& w) {
       return Expected{kBanner + Count(4) + Creating("BOOK.WRD") + kAccessError, NotRegular(w, "book.WRD", "a FIFO"),
                       255, {{"book.txt", kText}, {"BOOK.uw", kUnsorted}, {"BOOK.sw", kSorted}, {"book.WRD", kNotAFile}}};
     }},
    // A link to a device is the device: nothing is written to it.
    {"WordListLeadsToADevice", [](const World& w) { ASSERT_EQ(::symlink("/dev/null", (w.work + "/BOOK.wrd").c_str()), 0); },
     {"book.txt"},
     [](const World& w) {
       return Expected{kBanner + Count(4) + Creating("BOOK.WRD") + kAccessError,
                       NotRegular(w, "BOOK.wrd", "a character device"), 255,
                       {{"book.txt", kText}, {"BOOK.uw", kUnsorted}, {"BOOK.sw", kSorted}, {"BOOK.wrd", kNotAFile}}};
     }},
};

class HostileRun : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileRun, EndsAsItMustAndLeavesEveryFileAsItMust) {
  const HostileCase& c = GetParam();
  World world;
  world.FakeSort(kSorted);
  WriteFile(world.work + "/book.txt", kText);
  c.setup(world);
  const Expected expected = c.expected(world);

  const RunResult result = world.Run(c.arguments, {.environment_overrides = {"TALVERIN_EXPLAIN=1"}});

  EXPECT_EQ(WithoutAddress(result.output), expected.output);
  EXPECT_EQ(result.error_output, expected.explanation);
  EXPECT_EQ(result.exit_status, expected.exit_status);
  EXPECT_EQ(world.Files(), expected.files);
}

INSTANTIATE_TEST_SUITE_P(EachCase, HostileRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talverin::tests
