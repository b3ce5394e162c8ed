/*
 * Gives system facts as text or numbers, with a fallback in place of an error: a general phrase,
 * an empty string, 0 or the path as it was given.
 */
#include "base/platform/system_text.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {

std::string SystemErrorText(SystemError error) { return std::strerror(error); }

std::string SignalText(int signal) {
  const char* text = ::strsignal(signal);
  return text != nullptr ? text : "signal " + std::to_string(signal);
}

std::string AbsolutePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  char directory[PATH_MAX];
  if (::getcwd(directory, sizeof directory) == nullptr) return std::string(path);
  while (path.substr(0, 2) == "./") path.remove_prefix(2);
  std::string absolute(directory);
  // In "/home/u", "././a" becomes "/home/u/a"; in the root no second slash is added. A ".." and
  // symbolic links are left as they are.
  if (absolute != "/") absolute += '/';
  absolute += path;
  return absolute;
}

std::string KindOfFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "not a regular file";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  if (S_ISCHR(status.st_mode)) return "a character device";
  if (S_ISBLK(status.st_mode)) return "a block device";
  if (S_ISDIR(status.st_mode)) return "a directory";
  return "not a regular file";
}

std::string RunningExecutable() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // The length is passed because readlink adds no terminating zero.
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::uint64_t ReadPosition(int fd) {
  // Moving by 0 from SEEK_CUR only reports the position; a pipe cannot seek and gives 0.
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

}  // namespace platform
