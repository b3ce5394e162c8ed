// Runs started in ways a shell allows and users rarely mean: with standard handles closed, and
// with a name that ends in "/". (A file size limit with its signal left to kill is among the
// full-disk tests.)
// Each run is a real child set up just before it becomes talverin.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "console_lines.h"
#include "e2e_fixture.h"

namespace talverin::tests {
namespace {

using Files = std::map<std::string, std::string>;

// talverin run in the world's working directory, its standard output and error going to
// files, with `setup` done in the child last before it becomes talverin.
RunResult RunSetUp(const World& world, const std::vector<std::string>& arguments,
                   const std::function<void()>& setup) {
  TempDir capture;
  const std::string out = capture / "stdout";
  const std::string err = capture / "stderr";
  std::vector<std::string> argv_strings{TalverinBinary()};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  const char* path = std::getenv("PATH");
  std::vector<std::string> env_strings = EnvironmentWith({"PATH=" + world.bin + ":" + (path ? path : "/usr/bin:/bin")});
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out_fd < 0 || err_fd < 0 || ::chdir(world.work.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::close_range(3, ~0U, 0);
    setup();
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return WaitForProgram(child, out, err);
}

// A word longer than the text store holds: the report comes while the unsorted word file,
// opened after the input, is open for writing; with 0 and 1 closed the two would take them.
const std::string kTooLongWord = std::string(21900, 'q') + "\r\n";

struct ClosedCase {
  const char* name;
  std::vector<int> closed;
  std::string text;
  int exit_status;
  Files files;
};
void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ClosedStandardHandles : public ::testing::TestWithParam<ClosedCase> {};

// The report and the console lines go nowhere; no file of the run gets them.
TEST_P(ClosedStandardHandles, TakeNoFileOfTheRun) {
  const ClosedCase& c = GetParam();
  World world;
  world.FakeSort(Lines({"cat", "cat"}));
  WriteFile(world.work + "/book.txt", c.text);
  const RunResult result = RunSetUp(world, {"book.txt"}, [&] {
    for (const int fd : c.closed) ::close(fd);
  });
  EXPECT_EQ(result.exit_status, c.exit_status);
  Files expected = c.files;
  expected["book.txt"] = c.text;
  EXPECT_TRUE(SameFiles(world.Files(), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Handles, ClosedStandardHandles,
    ::testing::Values(ClosedCase{"InputAndOutputAtAFailure", {0, 1}, kTooLongWord, 255, {{"BOOK.uw", ""}}},
                      ClosedCase{"AllThreeAtAFailure", {0, 1, 2}, kTooLongWord, 255, {{"BOOK.uw", ""}}},
                      ClosedCase{"AllThreeInACompleteRun",
                                 {0, 1, 2},
                                 "Cat cat\r\n",
                                 0,
                                 {{"BOOK.uw", Lines({"cat", "cat"})},
                                  {"BOOK.sw", Lines({"cat", "cat"})},
                                  {"BOOK.wrd", Lines({"cat"})}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A name followed by "/" names a directory: a file of that name is never read.
TEST(NameWithTrailingSlash, NamesADirectory) {
  struct SlashCase {
    std::string argument;
    std::string message;
  };
  for (const SlashCase& c : {SlashCase{"secret.txt/", "Path not found"}, SlashCase{"SECRET.TXT/", "Path not found"},
                             SlashCase{"dir.txt/", "Path/File access error"},
                             SlashCase{"missing.txt/", "File not found"}}) {
    World world;
    WriteFile(world.work + "/secret.txt", "Top secret\r\n");
    ::mkdir((world.work + "/dir.txt").c_str(), 0755);
    world.FakeSort(Lines({"secret", "top"}));
    const RunResult result = world.Run({c.argument});
    EXPECT_EQ(WithoutAddress(result.output), kBanner + Report(c.message)) << c.argument;
    EXPECT_EQ(result.exit_status, 255) << c.argument;
    EXPECT_TRUE(SameFiles(world.Files(), (Files{{"secret.txt", "Top secret\r\n"}, {"dir.txt", "<not a file>"}})))
        << c.argument;
  }
}

}  // namespace
}  // namespace talverin::tests
