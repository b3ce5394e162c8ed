/*
 * Answers whether a descriptor is a terminal and writes bytes while dropping the write's result.
 */
#include "platform/standard_streams.h"

#include <unistd.h>

#include "platform/posix_file.h"

namespace talverin::platform {

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

void WriteIgnoringRefusal(int fd, std::string_view bytes) { WriteAll(fd, bytes.data(), bytes.size()); }

}  // namespace talverin::platform
