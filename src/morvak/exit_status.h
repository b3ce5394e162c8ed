// The exit statuses of the sort command.
#pragma once

namespace morvak {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace morvak
