#include "base/platform/child_process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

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

ChildEnd RunAndWait(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<std::string> strings{path};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int error = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) return {error, false};
  int status = 0;
  for (;;) {
    if (::waitpid(child, &status, 0) == child) return {0, WIFEXITED(status) && WEXITSTATUS(status) == 0};
    // With SIGCHLD ignored the system reaps the child itself: its status is lost, so it is not
    // known to have succeeded.
    if (errno != EINTR) return {0, false};
  }
}

}  // namespace platform
