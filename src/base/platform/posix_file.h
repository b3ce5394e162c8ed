// The thin POSIX layer for files: open, read, write, close and identity, each retried on
// EINTR. Calls report the system's errno and never throw; callers decide what a failure means.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Which file a descriptor or path is: two names of one file have the same identity.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// An errno value, 0 meaning success.
using SystemError = int;

struct OpenResult {
  int fd = -1;
  SystemError error = 0;
  bool not_regular = false;  // the name leads to a FIFO, socket or device, left unopened
};

// Opens an existing file for reading. A directory is refused with EISDIR.
OpenResult OpenExistingForReading(const std::string& path);
// Opens a file for writing, creating it with ordinary permissions or emptying it.
OpenResult CreateOrTruncateForWriting(const std::string& path);
// Opens a regular file for writing as it stands, not emptied, creating it with ordinary
// permissions when it is missing. A name that leads to a FIFO, socket or device is not opened
// for writing, so nothing waits for a reader and nothing is written to a device: `not_regular`
// is set instead. A directory gives EISDIR.
OpenResult OpenRegularForWriting(const std::string& path);
// Cuts an open file to length 0.
SystemError EmptyFile(int fd);
// Takes an exclusive lock on the whole file for the open file description of `fd`: it is held
// by every descriptor of that description and released when the last one is closed; a child
// process gets none of it through descriptors closed on exec. EAGAIN when another open file
// description (of this process or another) holds a lock on the file.
SystemError LockExclusively(int fd);
// Creates a new file for writing that must not exist yet (EEXIST when it does), with ordinary
// permissions.
OpenResult CreateNewForWriting(const std::string& path);

struct ReadResult {
  std::size_t count = 0;  // 0 at the end of the file
  SystemError error = 0;
};
ReadResult ReadSome(int fd, char* buffer, std::size_t capacity);
// The same at a position of the file, leaving the descriptor's own position alone, so that
// several threads may read one descriptor at once.
ReadResult ReadSomeAt(int fd, char* buffer, std::size_t capacity, std::uint64_t offset);

struct WriteResult {
  std::size_t written = 0;  // bytes the system took before an error stopped it
  SystemError error = 0;    // EFBIG or ENOSPC also stand for a write the system cut short
};
// Writes all of `size` bytes unless the system refuses or stops taking them.
WriteResult WriteAll(int fd, const char* data, std::size_t size);

// Moves the descriptor's position, where the next write goes, to `offset`.
SystemError SetPosition(int fd, std::uint64_t offset);

SystemError CloseFile(int fd);
// Moves the position ReadSome reads from back to the start of the file.
SystemError RewindFile(int fd);

// Identity of an open descriptor; false when fstat fails.
bool IdentityOf(int fd, FileIdentity& identity);
// Identity of the file a path names, following links; false when it names nothing.
bool IdentityOfPath(const std::string& path, FileIdentity& identity);
// True when some directory entry of that exact name exists (a dangling link included).
bool EntryExists(const std::string& path);

SystemError RenameFile(const std::string& from, const std::string& to);

// What tells one version of a file from another: which file it is, its size and the time it
// was last modified, to the nanosecond.
struct FileStamp {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file a path names, following links; false when it names nothing.
bool StampOfPath(const std::string& path, FileStamp& stamp);

}  // namespace platform
