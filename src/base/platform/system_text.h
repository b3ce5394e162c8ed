// What the system says about a failure, for the explanation a user may ask for: an errno
// value's own text, a path as it stands from the root, what kind of file a path leads to,
// where the running executable is, and how far an open file has been read.
// Only a failing run asks, so none of this is on a hot path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/platform/posix_file.h"

namespace platform {

// The system's text for the error, e.g. "Permission denied".
std::string SystemErrorText(SystemError error);
// `path` from the root: a relative one behind the current directory.
std::string AbsolutePath(std::string_view path);
// What `path` leads to when it is not a regular file, in a few words: "a FIFO", "a socket",
// "a character device", "a block device", "a directory"; "not a regular file" when the system
// no longer says.
std::string KindOfFile(const std::string& path);
// The system's text for a signal, e.g. "Killed".
std::string SignalText(int signal);
// The running executable's path; empty when the system does not say.
std::string RunningExecutable();
// The offset the next read of `fd` starts at; 0 when the system does not say.
std::uint64_t ReadPosition(int fd);

}  // namespace platform
