/*
 * Creates scratch files in a given directory, either under a unique name registered through
 * AddCleanupPath or with no lasting name, and moves a descriptor back to its start. Both creators
 * report failure as an errno value beside a descriptor of -1. Wherever a name is created, a
 * CleanupSignalsBlocked object is alive from before that until the name is registered or unlinked.
 */
#include "platform/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace talverin::platform {
namespace {

constexpr mode_t kOrdinaryFileMode = 0666;  // narrowed by the user's umask
constexpr mode_t kPrivateFileMode = 0600;
constexpr int kMaxNameAttempts = 1000;
constexpr char kNamelessStem[] = "/.morvak-scratch-XXXXXX";

std::string InDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

NamedTempFile CreateNamedTempFile(const std::string& directory, const std::string& stem) {
  static unsigned name_counter = 0;
  const std::string prefix = InDirectory(directory, stem + std::to_string(::getpid()) + "-");
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    NamedTempFile file;
    // The counter runs on across calls: with stem "w", process 42 and the counter at 3 this gives
    // w42-3, and the next attempt takes w42-4.
    file.path = prefix + std::to_string(name_counter++);
    CleanupSignalsBlocked blocked;
    for (;;) {
      // O_EXCL makes an existing name fail with EEXIST, so another file is never opened or
      // overwritten.
      file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOrdinaryFileMode);
      if (file.fd >= 0 || errno != EINTR) break;
    }
    if (file.fd < 0) {
      file.error = errno;
      if (file.error == EEXIST) continue;
      return file;
    }
    file.cleanup = AddCleanupPath(file.path);
    if (file.cleanup == kNoCleanupSlot) {
      ::close(file.fd);
      ::unlink(file.path.c_str());
      return {-1, file.path, kNoCleanupSlot, ENAMETOOLONG};
    }
    return file;
  }
  // Every attempt met a taken name, so the path reported is just the common prefix.
  return {-1, prefix, kNoCleanupSlot, EEXIST};
}

OpenResult CreateNamelessFile(const std::string& directory) {
  const std::string where = directory.empty() ? "." : directory;
  for (;;) {
    const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kPrivateFileMode);
    if (fd >= 0) return {fd, 0};
    if (errno == EINTR) continue;
    // Only a file system that cannot make nameless files falls back to a name removed at once.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return {-1, errno};
    break;
  }
  // mkostemp writes the name it chose over the X's in this string, which is why unlink can use it
  // afterwards.
  std::string path = where + kNamelessStem;
  CleanupSignalsBlocked blocked;
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return {-1, errno};
  ::unlink(path.c_str());
  return {fd, 0};
}

SystemError RewindFile(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno; }

}  // namespace talverin::platform
