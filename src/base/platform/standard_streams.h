// The standard handles: closed ones opened on /dev/null (or held there, still failing), whether one is a terminal, and
// unbuffered writes to standard output that ignore a refusal (a full disk or a closed pipe
// must not end the run).
#pragma once

#include <string_view>

namespace platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Opens each of handles 0, 1 and 2 that is not open on /dev/null, so that no file opened
// later takes its number and gets what is meant for that handle. Children inherit them.
void OpenClosedStandardHandles();
// Opens each of handles 0, 1 and 2 that is not open on /dev/null the wrong way round (0 for
// writing only, 1 and 2 for reading only): no file opened later takes its number, and reading
// or writing it still fails with EBADF, as on a closed handle.
void HoldClosedStandardHandles();
bool IsTerminal(int fd);
// Hands the bytes to the system at once, in full unless it refuses them.
void WriteIgnoringRefusal(int fd, std::string_view bytes);

}  // namespace platform
