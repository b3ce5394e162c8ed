// Helpers for tests that work on a real file system with real processes: a temporary
// directory removed afterwards, whole-file reads and writes, and running a built program with
// its standard output captured in a file, optional resource limits and environment changes;
// comparisons of bytes, files and lines that name the first difference and fail small;
// random bytes for tests that compare two ways of reading the same file.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tests {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);
// A script file with mode 0755.
void WriteExecutable(const std::string& path, const std::string& text);
// Up to `longest` bytes, each drawn from `alphabet`; with `ctrl_z`, one of them (if any) then
// made a Ctrl-Z, which ends the data wherever it stands.
std::string RandomBytes(std::mt19937& random, std::string_view alphabet, std::size_t longest, bool ctrl_z);
// Lines of letters, each of about 1,000 bytes with its CR LF, `size` bytes in all (at least 3),
// to put bytes at a chosen offset of a file, such as a block's end.
std::string LinesOfSize(std::size_t size);
// LinesOfSize of a random size less than `spread` bytes short of `end`: bytes put after them
// straddle offset `end`.
std::string LinesEndingNear(std::mt19937& random, std::size_t end, std::size_t spread);

// Success when the two byte strings are equal; otherwise names the first offset where they
// differ, with a few bytes of each from there, rather than printing megabytes.
// Every comparison of file contents or of long texts goes through these: GoogleTest's own
// EXPECT_EQ on two long strings prints both and builds a line diff whose memory grows with the
// square of their lines, gigabytes for a file of a few hundred kilobytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);
// The bytes of the file at `path` (a failure when there is none) against `expected`.
::testing::AssertionResult SameFile(const std::string& path, const std::string& expected);
// Files by name: the same names, and the same bytes under each, the first difference named.
using FileMap = std::map<std::string, std::string>;
::testing::AssertionResult SameFiles(const FileMap& actual, const FileMap& expected);
// Lines, one string each: the same count and the same bytes in each, the first different line
// named with its number.
::testing::AssertionResult SameLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected);

struct RunOptions {
  std::vector<std::string> arguments = {};  // after the program's name
  std::string working_directory = {};       // empty: the test's own
  std::vector<std::string> environment_overrides = {};  // "NAME=value" set, or "NAME" removed
  std::optional<std::string> standard_input_file = {};  // default /dev/null
  std::optional<rlim_t> file_size_limit = {};           // RLIMIT_FSIZE, with SIGXFSZ ignored
  std::optional<rlim_t> open_files_limit = {};          // RLIMIT_NOFILE
  bool traced = false;  // traced by the test (PTRACE_TRACEME), so it stops at its exec
};

struct RunResult {
  int exit_status = -1;    // -1 when ended by a signal
  int signal = 0;
  std::string output;      // standard output, as it reached a file
  std::string error_output;
};

RunResult RunProgram(const std::string& program, const RunOptions& options);

// The pieces RunProgram is made of, for tests that act while a program runs: starts it with
// standard output and standard error going to the two files; then waits for its end, giving
// its own resource use when asked.
pid_t StartProgram(const std::string& program, const RunOptions& options, const std::string& output_path,
                   const std::string& error_output_path);
RunResult WaitForProgram(pid_t child, const std::string& output_path, const std::string& error_output_path,
                         rusage* usage = nullptr);

// This process's environment with the overrides of RunOptions applied.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides);
// The NULL-terminated pointer array execve wants; valid while `strings` lives unchanged.
std::vector<char*> Pointers(std::vector<std::string>& strings);

// Paths of the built programs, set by the build.
std::string TalverinBinary();
std::string MorvakBinary();

}  // namespace tests

// Each program's tests live in a namespace of their own and use these helpers unqualified.
namespace talverin::tests {
using namespace ::tests;
}  // namespace talverin::tests
namespace morvak::tests {
using namespace ::tests;
}  // namespace morvak::tests
