// The standard handles: whether one is a terminal, and unbuffered writes to standard output
// that ignore a refusal (a full disk or a closed pipe must not end the run).
#pragma once

#include <string_view>

namespace talverin::platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

bool IsTerminal(int fd);
// Hands the bytes to the system at once, in full unless it refuses them.
void WriteIgnoringRefusal(int fd, std::string_view bytes);

}  // namespace talverin::platform
