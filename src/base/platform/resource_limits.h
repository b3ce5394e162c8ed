// The limits this process runs under that bound how much it may take: memory (its soft limits
// on address space and data, and its control group's memory limit) and open files. Calls never
// throw; a limit the system does not set is nothing.
#pragma once

#include <cstddef>
#include <optional>

namespace platform {

// The smallest of the soft RLIMIT_AS and RLIMIT_DATA, in bytes.
std::optional<std::size_t> AddressSpaceLimit();

// The smallest memory limit of this process's control group and the groups above it:
// memory.max under cgroup v2, memory.limit_in_bytes under v1.
std::optional<std::size_t> ControlGroupMemoryLimit();

// The soft RLIMIT_NOFILE: the highest descriptor number plus one.
std::optional<std::size_t> OpenFilesLimit();

}  // namespace platform
