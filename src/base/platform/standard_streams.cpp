/*
 * Fills gaps among handles 0 to 2, which has to happen before other files are opened. The two
 * public fillers differ only in the open flags they pass.
 */
#include "base/platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform/posix_file.h"

namespace platform {

namespace {

void OpenClosedOnDevNull(int (*flags_for)(int fd)) {
  for (const int fd : {kStandardInput, kStandardOutput, kStandardError}) {
    // F_GETFD changes nothing, so it serves as a test: EBADF means closed.
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is taken, and the handles below `fd` are open by now.
    const int opened = ::open("/dev/null", flags_for(fd));
    // If filling a lower handle failed, the number can differ and is moved to `fd`.
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace

void OpenClosedStandardHandles() {
  OpenClosedOnDevNull([](int) { return O_RDWR; });
}

void HoldClosedStandardHandles() {
  OpenClosedOnDevNull([](int fd) { return fd == kStandardInput ? O_WRONLY : O_RDONLY; });
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

void WriteIgnoringRefusal(int fd, std::string_view bytes) { WriteAll(fd, bytes.data(), bytes.size()); }

}  // namespace platform
