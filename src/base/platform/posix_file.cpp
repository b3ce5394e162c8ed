/*
 * Wraps file calls so that errno is read right after the failing call and travels back as a value.
 * Each open goes through OpenWithRetry, which marks the descriptor close-on-exec.
 * OpenRegularForWriting leaves the contents alone, so a caller can open, take the lock with
 * LockExclusively and only then call EmptyFile.
 */
#include "base/platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

constexpr mode_t kOrdinaryFileMode = 0666;  // narrowed by the user's umask

OpenResult OpenWithRetry(const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0) return {fd, 0};
    if (errno != EINTR) return {-1, errno};
  }
}

}  // namespace

OpenResult OpenExistingForReading(const std::string& path) {
  OpenResult result = OpenWithRetry(path, O_RDONLY, 0);
  if (result.fd < 0) return result;
  struct stat status {};
  // Linux opens a directory for reading without complaint and fails only at the read, so the kind
  // is checked here.
  if (::fstat(result.fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(result.fd);
    return {-1, EISDIR};
  }
  return result;
}

OpenResult CreateOrTruncateForWriting(const std::string& path) {
  return OpenWithRetry(path, O_WRONLY | O_CREAT | O_TRUNC, kOrdinaryFileMode);
}

OpenResult OpenRegularForWriting(const std::string& path) {
  struct stat status {};
  // Holds `status` by reference and judges its latest contents, so it may be called only after a
  // stat that succeeded.
  const auto special = [&] { return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode); };
  // Looked at before opening, because opening a device can itself have effects. A missing name or
  // a directory goes on to the open, which creates the one and refuses the other.
  if (::stat(path.c_str(), &status) == 0 && special()) return {-1, 0, true};
  // Without a reader a FIFO that took the name meanwhile refuses a non-blocking open with ENXIO
  // rather than waiting; what did open is looked at before it is used.
  OpenResult result = OpenWithRetry(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, kOrdinaryFileMode);
  if (result.error == ENXIO && ::stat(path.c_str(), &status) == 0 && special()) return {-1, 0, true};
  if (result.fd < 0) return result;
  if (::fstat(result.fd, &status) == 0 && special()) {
    ::close(result.fd);
    return {-1, 0, true};
  }
  // O_NONBLOCK was needed for the open alone; the other status flags are kept.
  const int flags = ::fcntl(result.fd, F_GETFL);
  if (flags >= 0) ::fcntl(result.fd, F_SETFL, flags & ~O_NONBLOCK);
  return result;
}

SystemError EmptyFile(int fd) {
  for (;;) {
    if (::ftruncate(fd, 0) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

SystemError LockExclusively(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // l_start and l_len 0: the whole file, however long it grows
  for (;;) {
    // F_OFD_SETLK does not wait for a conflicting lock. It requires l_pid to be 0, which the empty
    // braces above ensure.
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

OpenResult CreateNewForWriting(const std::string& path) {
  // O_EXCL makes the check and the creation one step, and refuses a symbolic link wherever it
  // leads.
  return OpenWithRetry(path, O_WRONLY | O_CREAT | O_EXCL, kOrdinaryFileMode);
}

ReadResult ReadSome(int fd, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer, capacity);
    if (count >= 0) return {static_cast<std::size_t>(count), 0};
    if (errno != EINTR) return {0, errno};
  }
}

ReadResult ReadSomeAt(int fd, char* buffer, std::size_t capacity, std::uint64_t offset) {
  for (;;) {
    const ssize_t count = ::pread(fd, buffer, capacity, static_cast<off_t>(offset));
    if (count >= 0) return {static_cast<std::size_t>(count), 0};
    if (errno != EINTR) return {0, errno};
  }
}

// If 60 of 100 bytes are taken, the next call offers the other 40 from data + 60; should that fail
// with ENOSPC, the result is {60, ENOSPC}.
WriteResult WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t count = ::write(fd, data + written, size - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
    } else if (count == 0) {
      // A count of 0 sets no errno, and repeating the call could loop for ever, so it is reported
      // as a full disk.
      return {written, ENOSPC};
    } else if (errno != EINTR) {
      return {written, errno};
    }
  }
  return {written, 0};
}

SystemError SetPosition(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

SystemError CloseFile(int fd) {
  // Linux releases the descriptor even when close reports EINTR, so it is not retried.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

SystemError RewindFile(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno; }

bool IdentityOf(int fd, FileIdentity& identity) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  // An inode number is unique only within its device, so both are needed.
  identity = {status.st_dev, status.st_ino};
  return true;
}

bool IdentityOfPath(const std::string& path, FileIdentity& identity) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  identity = {status.st_dev, status.st_ino};
  return true;
}

bool EntryExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Replaces an existing `to` in one step; names on different file systems give EXDEV.
SystemError RenameFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool StampOfPath(const std::string& path, FileStamp& stamp) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  stamp = {{status.st_dev, status.st_ino},
           static_cast<std::uint64_t>(status.st_size),
           static_cast<std::int64_t>(status.st_mtim.tv_sec),
           static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
  return true;
}

}  // namespace platform
