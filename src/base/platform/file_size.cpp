/*
 * Kind and size come from a single fstat, so st_size is passed on only for regular files.
 */
#include "base/platform/file_size.h"

#include <sys/stat.h>

namespace platform {

std::optional<std::uint64_t> RegularFileSize(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace platform
