// What a name leads to before a program writes there: the kind of file, its permission bits and
// owner, and the handing of those to a new file that is to take its place. Links are followed.
// Calls report the system's errno and never throw.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/platform/posix_file.h"

namespace platform {

enum class FileKind { kMissing, kRegular, kDirectory, kOther };

struct FileStatus {
  FileKind kind = FileKind::kMissing;
  mode_t permissions = 0;  // the mode's permission, set-id and sticky bits
  uid_t owner = 0;
  gid_t group = 0;
};

// The file `path` leads to; kMissing when nothing (a dangling link included).
FileStatus StatusOf(const std::string& path);

// 0 when this process, by its effective user and groups, may write the file `path` leads to;
// else why not (EACCES, EROFS, ...).
SystemError WriteAccessTo(const std::string& path);

// The path of the file `path` leads to, every symbolic link followed; for a link that leads
// nowhere, the name it leads to.
std::string FinalPathOf(const std::string& path);

// When `path` leads, through symbolic links, to an entry of this process's own descriptor
// directory (/dev/stdout, /dev/fd/3, /proc/self/fd/1), the descriptor it names.
std::optional<int> DescriptorNamedBy(const std::string& path);

// A new descriptor for the open file of `fd`, closed on exec.
OpenResult DuplicateDescriptor(int fd);

// Opens an existing file for writing as it is: not created, not emptied, never made the
// controlling terminal. For FIFOs, devices and terminals, which are written in order.
OpenResult OpenExistingForWriting(const std::string& path);

// Gives the file of `fd` the owner and group of `old` where the process may (root may; others
// only a group they belong to), then its permission bits; the set-id bits only when the owner
// and group were both taken, so that no file gains them for another user.
void TakeOwnerAndPermissions(int fd, const FileStatus& old);

}  // namespace platform
