/*
 * Starts a program as a child process, collects what it leaves behind and compares bytes, files
 * and lines with what a test expects. RunProgram joins StartProgram and WaitForProgram over a
 * temporary capture directory; a test that calls the two itself must hand both the same output
 * paths. Output goes to files that are read only once the child has ended, so a child cannot stall
 * on a full pipe. The file and line comparisons all come down to SameBytes, which reports the
 * first differing offset.
 */
#include "test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tests {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/talverin-test-XXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
  // buffer, and the pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing, which inside a destructor would
  // end the whole test process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  // An empty file inserts no characters and only sets the fail state of `bytes`; str() still
  // returns the empty string, so empty files read correctly.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
  struct stat status {};
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  return ::lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
  // Directory iteration has no specified order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteExecutable(const std::string& path, const std::string& text) {
  WriteFile(path, text);
  ::chmod(path.c_str(), 0755);
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  for (const std::string& change : overrides) {
    // The "=" belongs to the prefix so that changing TERM leaves TERMINFO alone. "TERM=xterm" and
    // plain "TERM" both give the prefix "TERM=": both remove the old entry, and only the first is
    // then appended.
    const std::string prefix = change.substr(0, change.find('=')) + "=";
    std::erase_if(environment, [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  // The pointers lead into the strings' own storage, so adding to or changing the vector
  // afterwards can leave them dangling.
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t StartProgram(const std::string& program, const RunOptions& options, const std::string& output_path,
                   const std::string& error_output_path) {
  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env_strings = EnvironmentWith(options.environment_overrides);
  // Both arrays are built before the fork; the child works on its copy of them and has nothing to
  // allocate before execve.
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);
  const std::string input = options.standard_input_file.value_or("/dev/null");

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child > 0) return child;
  // The files are opened before the chdir below, so relative paths to them are resolved against
  // the test's directory, while a relative program path is resolved after it.
  const int in = ::open(input.c_str(), O_RDONLY);
  const int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(error_output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // _exit skips the exit handlers and stdio buffers copied from the test process, which would
  // otherwise run or be flushed twice. The test sees such a failure as exit status 127.
  if (in < 0 || out < 0 || err < 0) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // Only the three standard handles go to the program, so handle limits mean what they say.
  ::close_range(3, ~0U, 0);
  if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) ::_exit(127);
  // An ignored signal stays ignored across execve, so a write past the limit fails with EFBIG
  // instead of killing the program.
  if (options.file_size_limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.open_files_limit) {
    // Soft and hard limit are equal, so an unprivileged program cannot raise its own limit again.
    const rlimit limit{*options.open_files_limit, *options.open_files_limit};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (options.traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(127);
  ::execve(program.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

RunResult WaitForProgram(pid_t child, const std::string& output_path, const std::string& error_output_path,
                         rusage* usage) {
  int status = 0;
  rusage own{};
  // A signal arriving in the test can interrupt the wait, which is then simply repeated. wait4 is
  // used because it reports the usage of this one child, not a total over earlier ones.
  while (::wait4(child, &status, 0, &own) < 0 && errno == EINTR) {
  }
  if (usage != nullptr) *usage = own;
  RunResult result;
  // A normal exit leaves signal at 0, and a death by signal leaves exit_status at -1.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.output = ReadFile(output_path);
  result.error_output = ReadFile(error_output_path);
  return result;
}

RunResult RunProgram(const std::string& program, const RunOptions& options) {
  // Separate from the working directory, so the captured files do not show up in a test's listing
  // of it; it is removed on return, after the contents have been copied into the result.
  TempDir capture;
  const pid_t child = StartProgram(program, options, capture / "stdout", capture / "stderr");
  return WaitForProgram(child, capture / "stdout", capture / "stderr");
}

std::string TalverinBinary() { return TALVERIN_BINARY; }
std::string MorvakBinary() { return MORVAK_BINARY; }

namespace {

std::string Escaped(std::string_view bytes) {
  std::string text;
  // As unsigned char, byte 0x80 prints as \x80; a negative char would be widened and print more
  // digits than `code` holds. The backslash is escaped too, so literal text such as \x0d cannot be
  // mistaken for a CR.
  for (const unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      text += code;
    }
  }
  return text;
}

}  // namespace

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // The four-iterator form stops at the end of the shorter string. For "ab" against "abc" the
  // offset is 2, where substr is still valid and shows "" against "c".
  const auto differs = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
  const std::size_t at = static_cast<std::size_t>(differs - actual.begin());
  constexpr std::size_t kShown = 32;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, first different at offset " << at << ": \""
                                       << Escaped(std::string_view(actual).substr(at, kShown)) << "\" where \""
                                       << Escaped(std::string_view(expected).substr(at, kShown)) << "\" was expected";
}

::testing::AssertionResult SameFile(const std::string& path, const std::string& expected) {
  if (!FileExists(path)) return ::testing::AssertionFailure() << path << " does not exist";
  const ::testing::AssertionResult same = SameBytes(ReadFile(path), expected);
  if (same) return same;
  return ::testing::AssertionFailure() << path << ": " << same.message();
}

::testing::AssertionResult SameFiles(const FileMap& actual, const FileMap& expected) {
  std::string actual_names, expected_names;
  for (const auto& [name, bytes] : actual) actual_names += " " + name;
  for (const auto& [name, bytes] : expected) expected_names += " " + name;
  if (actual_names != expected_names) {
    return ::testing::AssertionFailure() << "files" << actual_names << " where" << expected_names << " were expected";
  }
  for (const auto& [name, bytes] : expected) {
    const ::testing::AssertionResult same = SameBytes(actual.at(name), bytes);
    if (!same) return ::testing::AssertionFailure() << name << ": " << same.message();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  // The common lines are compared before the counts, so a missing line in the middle is reported
  // where the contents first diverge. Line numbers start at 0.
  for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
    const ::testing::AssertionResult same = SameBytes(actual[i], expected[i]);
    if (!same) return ::testing::AssertionFailure() << "line " << i << ": " << same.message();
  }
  if (actual.size() == expected.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual.size() << " lines where " << expected.size() << " were expected";
}

std::string RandomBytes(std::mt19937& random, std::string_view alphabet, std::size_t longest, bool ctrl_z) {
  std::string bytes(std::uniform_int_distribution<std::size_t>(0, longest)(random), ' ');
  // The alphabet must not be empty unless `longest` is 0; repeating a character in it makes that
  // character more likely.
  for (char& byte : bytes) byte = alphabet[random() % alphabet.size()];
  if (ctrl_z && !bytes.empty()) bytes[random() % bytes.size()] = '\x1a';
  return bytes;
}

std::string LinesOfSize(std::size_t size) {
  constexpr std::size_t kLine = 1000;
  std::string lines;
  while (lines.size() + kLine + 2 < size) lines += std::string(kLine - 2, 'f') + "\r\n";
  // The loop stops with 3 to 1002 bytes left, so the last line has at least one letter before its
  // CR LF. For size 2500 it adds two lines of 1000 bytes, and this one gets 498 letters plus CR
  // LF.
  lines += std::string(size - lines.size() - 2, 'f') + "\r\n";
  return lines;
}

std::string LinesEndingNear(std::mt19937& random, std::size_t end, std::size_t spread) {
  // With end 4096 and spread 10 the size falls between 4087 and 4096. `spread` must not be 0, and
  // the smallest size must still be at least 3.
  return LinesOfSize(end - random() % spread);
}

}  // namespace tests
