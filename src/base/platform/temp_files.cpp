#include "base/platform/temp_files.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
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

// The errors with which a file system says it cannot make a nameless file.
bool NamelessUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Opens a nameless file in `directory` with `mode`; -1 and errno when it cannot.
int OpenNameless(const std::string& directory, int access, mode_t mode) {
  const std::string where = directory.empty() ? "." : directory;
  for (;;) {
    const int fd = ::open(where.c_str(), O_TMPFILE | access | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

std::string UniqueName(const std::string& directory, const std::string& stem) {
  static unsigned name_counter = 0;
  return InDirectory(directory, stem + std::to_string(::getpid()) + "-" + std::to_string(name_counter++));
}

// The name of an open descriptor under /proc, through which it can be linked into a directory.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

NamedTempFile CreateNamedTempFile(const std::string& directory, const std::string& stem) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    NamedTempFile file;
    file.path = UniqueName(directory, stem);
    CleanupSignalsBlocked blocked;
    const OpenResult created = CreateNewForWriting(file.path);
    file.fd = created.fd;
    if (file.fd < 0) {
      file.error = created.error;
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
  return {-1, InDirectory(directory, stem), kNoCleanupSlot, EEXIST};
}

NamedTempFile CreateOutputFile(const std::string& directory, const std::string& stem) {
  const int fd = OpenNameless(directory, O_WRONLY, kOrdinaryFileMode);
  if (fd < 0 && !NamelessUnsupported(errno)) return {-1, "", kNoCleanupSlot, errno};
  if (fd >= 0) {
    // A nameless file gets its name through its entry under /proc; without /proc it never could.
    if (::access(DescriptorPath(fd).c_str(), F_OK) == 0) return {fd, "", kNoCleanupSlot, 0};
    ::close(fd);
  }
  return CreateNamedTempFile(directory, stem);
}

SystemError GiveTempName(NamedTempFile& file, const std::string& directory, const std::string& stem) {
  if (!file.path.empty()) return 0;
  const std::string descriptor_path = DescriptorPath(file.fd);
  CleanupSignalsBlocked blocked;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const std::string name = UniqueName(directory, stem);
    if (::linkat(AT_FDCWD, descriptor_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      file.cleanup = AddCleanupPath(name);
      if (file.cleanup == kNoCleanupSlot) {
        ::unlink(name.c_str());
        return ENAMETOOLONG;
      }
      file.path = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

OpenResult CreateNamelessFile(const std::string& directory) {
  const int nameless = OpenNameless(directory, O_RDWR, kPrivateFileMode);
  if (nameless >= 0) return {nameless, 0};
  // Only a file system that cannot make nameless files falls back to a name removed at once.
  if (!NamelessUnsupported(errno)) return {-1, errno};
  std::string path = (directory.empty() ? std::string(".") : directory) + kNamelessStem;
  CleanupSignalsBlocked blocked;
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return {-1, errno};
  ::unlink(path.c_str());
  return {fd, 0};
}

void ReleaseFileRange(int fd, std::uint64_t offset, std::uint64_t size) {
  if (size == 0) return;
  // Only advice: a file system that cannot punch holes keeps the space until the file closes.
  ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(size));
}

}  // namespace platform
