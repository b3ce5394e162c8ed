// Temporary files: a named one beside a file it will replace, and nameless ones for scratch
// data that no other process needs. A nameless file has no directory entry once it is made, so
// it cannot outlive its descriptor. Calls report the system's errno and never throw.
#pragma once

#include <cstdint>
#include <string>

#include "base/platform/cleanup_signals.h"
#include "base/platform/posix_file.h"

namespace platform {

struct NamedTempFile {
  int fd = -1;
  std::string path;
  CleanupSlot cleanup = kNoCleanupSlot;  // the path, recorded for removal
  SystemError error = 0;
};

// Creates a new file in `directory` whose name starts with `stem`, open for writing, with the
// ordinary permissions of a created file, and records its path for removal (cleanup_signals.h)
// in the same step, so no signal finds the file unrecorded. ENAMETOOLONG when the path does not
// fit the cleanup table; the file is not left behind then.
NamedTempFile CreateNamedTempFile(const std::string& directory, const std::string& stem);

// Creates a file in `directory` for reading and writing that has no name from the start (or
// loses it at once where the file system cannot make such a file).
OpenResult CreateNamelessFile(const std::string& directory);

// An output file that gets its name only when it is complete. Where the file system can make
// nameless files and /proc is there to name them later, it has no directory entry until then,
// so not even SIGKILL leaves it behind; elsewhere it is a named temporary file recorded for
// removal (CreateNamedTempFile). Either way a directory that cannot take the file fails here.
NamedTempFile CreateOutputFile(const std::string& directory, const std::string& stem);

// Gives a nameless output file a temporary name in `directory`, recorded for removal, so it can
// be closed and renamed over its final name; nothing for a file that has a name already.
SystemError GiveTempName(NamedTempFile& file, const std::string& directory, const std::string& stem);

// Gives the disk space of a stretch of the file back to the file system, leaving the file's
// size as it is, where the file system can; nothing otherwise.
void ReleaseFileRange(int fd, std::uint64_t offset, std::uint64_t size);

}  // namespace platform
