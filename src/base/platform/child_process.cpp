#include "base/platform/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "base/platform/standard_streams.h"

extern char** environ;

namespace platform {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> DirectoryOfRunningExecutable() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::nullopt;
  const std::string path(buffer, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/'));
}

// The longest last line kept; a longer one keeps its start.
constexpr std::size_t kLongestKeptLine = 1000;

// Passes everything that arrives on `fd` on to standard error until the writers close it;
// the last line that held anything, without its line end.
std::string PassOnKeepingTheLastLine(int fd) {
  std::string last;
  std::string current;
  char buffer[4096];
  for (;;) {
    const ReadResult read = ReadSome(fd, buffer, sizeof buffer);
    if (read.error != 0 || read.count == 0) break;
    const std::string_view bytes(buffer, read.count);
    WriteIgnoringRefusal(kStandardError, bytes);
    for (const char c : bytes) {
      if (c == '\n') {
        if (!current.empty() && current.back() == '\r') current.pop_back();
        if (!current.empty()) last = current;
        current.clear();
      } else if (current.size() < kLongestKeptLine) {
        current += c;
      }
    }
  }
  if (!current.empty()) last = current;
  return last;
}

ChildEnd Ended(int status) {
  ChildEnd end;
  if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  end.succeeded = end.exit_status == 0;
  return end;
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& program) {
  if (const char* search_path = std::getenv("PATH")) {
    std::string_view rest(search_path);
    for (;;) {
      const std::size_t colon = rest.find(':');
      const std::string_view directory = rest.substr(0, colon);
      // An empty entry stands for the current directory.
      const std::string candidate = (directory.empty() ? std::string(".") : std::string(directory)) + "/" + program;
      if (IsExecutableFile(candidate)) return candidate;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  if (const std::optional<std::string> directory = DirectoryOfRunningExecutable()) {
    const std::string candidate = *directory + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

ChildEnd RunAndWait(const std::string& path, const std::vector<std::string>& arguments, ChildErrors errors) {
  std::vector<std::string> strings{path};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The pipe's ends are closed on exec; the child's standard error is a copy of the write end.
  int pipe_ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  const bool pass_on = errors == ChildErrors::kPassedOnKeepingTheLastLine && ::pipe2(pipe_ends, O_CLOEXEC) == 0;
  if (pass_on) ::posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], kStandardError);
  pid_t child = 0;
  const int error = ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  std::string last_error_line;
  if (pass_on) {
    CloseFile(pipe_ends[1]);
    if (error == 0) last_error_line = PassOnKeepingTheLastLine(pipe_ends[0]);
    CloseFile(pipe_ends[0]);
  }
  if (error != 0) {
    ChildEnd end;
    end.start_error = error;
    return end;
  }
  int status = 0;
  for (;;) {
    if (::waitpid(child, &status, 0) == child) {
      ChildEnd end = Ended(status);
      end.last_error_line = std::move(last_error_line);
      return end;
    }
    // With SIGCHLD ignored the system reaps the child itself: its status is lost, so it is not
    // known to have succeeded.
    if (errno != EINTR) {
      ChildEnd end;
      end.last_error_line = std::move(last_error_line);
      return end;
    }
  }
}

}  // namespace platform
