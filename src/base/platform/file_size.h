// The size of an open file, when it has one that tells how much reading it will give: a
// regular file does, a pipe, FIFO or terminal does not.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The byte size of a regular file; nothing for any other kind of file or when fstat fails.
std::optional<std::uint64_t> RegularFileSize(int fd);

}  // namespace platform
