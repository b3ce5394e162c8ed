/*
 * Finds what a path leads to and passes a file's owner and permissions on to another. LinkTarget
 * takes one symbolic link at a time; FinalPathOf and DescriptorNamedBy repeat that step at most
 * kMaxLinkHops times, so a loop of links ends. The other functions are short wraps of system
 * calls, and no state is kept between calls.
 */
#include "base/platform/file_status.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace platform {
namespace {

constexpr char kOwnDescriptors[] = "/proc/self/fd";
constexpr int kMaxLinkHops = 40;  // the system's own bound on links in one name
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Compares device and inode, not spelling, so "/dev/fd" equals "/proc/self/fd" where one links to
// the other. A name that cannot be looked up equals nothing.
bool SameDirectory(const std::string& a, const std::string& b) {
  FileIdentity first;
  FileIdentity second;
  return IdentityOfPath(a, first) && IdentityOfPath(b, second) && first == second;
}

// The name a symbolic link leads to, made absolute or relative to the link's directory;
// nothing when `path` is not a link.
std::optional<std::string> LinkTarget(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
  char target[PATH_MAX];
  const ssize_t size = ::readlink(path.c_str(), target, sizeof target - 1);
  if (size <= 0) return std::nullopt;
  // readlink adds no terminating zero, so the length has to be passed.
  const std::string next(target, static_cast<std::size_t>(size));
  return next.front() == '/' ? next : DirectoryPart(path) + "/" + next;
}

}  // namespace

FileStatus StatusOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  FileKind kind = FileKind::kOther;
  if (S_ISREG(status.st_mode)) kind = FileKind::kRegular;
  if (S_ISDIR(status.st_mode)) kind = FileKind::kDirectory;
  return {kind, static_cast<mode_t>(status.st_mode & kPermissionBits), status.st_uid, status.st_gid};
}

SystemError WriteAccessTo(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::string FinalPathOf(const std::string& path) {
  // With a null buffer realpath allocates its result by malloc, hence free as the deleter.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (resolved) return resolved.get();
  // A link that leads nowhere: the name it leads to, where a new file would be made.
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    const std::optional<std::string> next = LinkTarget(current);
    // If "/tmp/a" links to a missing "b", the walk ends here with "/tmp/b"; a missing plain name
    // comes back unchanged.
    if (!next) return current;
    current = *next;
  }
  return current;
}

std::optional<int> DescriptorNamedBy(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    const std::optional<std::string> next = LinkTarget(current);
    if (!next) return std::nullopt;
    const std::size_t slash = current.rfind('/');
    const std::string last = slash == std::string::npos ? current : current.substr(slash + 1);
    // The entry is recognised before its own link is followed, since that link may read like
    // "pipe:[123]", which is no path. When /dev/stdout links to /proc/self/fd/1, the second pass
    // finds "1" in the right directory and returns 1.
    if (AllDigits(last) && SameDirectory(DirectoryPart(current), kOwnDescriptors)) return std::atoi(last.c_str());
    current = *next;
  }
  return std::nullopt;
}

OpenResult DuplicateDescriptor(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return copy >= 0 ? OpenResult{copy, 0} : OpenResult{-1, errno};
}

OpenResult OpenExistingForWriting(const std::string& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return {fd, 0};
    if (errno != EINTR) return {-1, errno};
  }
}

void TakeOwnerAndPermissions(int fd, const FileStatus& old) {
  bool owned = ::fchown(fd, old.owner, old.group) == 0;
  // An owner of -1 leaves the owner unchanged, so the group is tried alone.
  if (!owned) ::fchown(fd, static_cast<uid_t>(-1), old.group);
  // The mode is set after fchown, which can clear set-id bits. Old permissions 04755 become 0755
  // when ownership was not taken.
  const mode_t permissions = owned ? old.permissions : old.permissions & ~kSetIdBits;
  ::fchmod(fd, permissions);
}

}  // namespace platform
