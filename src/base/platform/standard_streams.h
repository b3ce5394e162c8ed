// The standard handles: closed ones opened on /dev/null, whether one is a terminal, and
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
bool IsTerminal(int fd);
// Hands the bytes to the system at once, in full unless it refuses them.
void WriteIgnoringRefusal(int fd, std::string_view bytes);

}  // namespace platform
