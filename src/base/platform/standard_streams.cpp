#include "base/platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform/posix_file.h"

namespace platform {

void OpenClosedStandardHandles() {
  for (const int fd : {kStandardInput, kStandardOutput, kStandardError}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is taken, and the handles below `fd` are open by now.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

void WriteIgnoringRefusal(int fd, std::string_view bytes) { WriteAll(fd, bytes.data(), bytes.size()); }

}  // namespace platform
