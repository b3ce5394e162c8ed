#include "base/platform/held_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/platform/quiet_thread.h"

namespace platform {
namespace {

int OpenPath(const std::string& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

HeldFile HeldFile::Take(const std::string& path) {
  HeldFile held;
  const int fd = OpenPath(path);
  if (fd < 0) return held;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    ::close(fd);
    return held;
  }
  held.fd_ = fd;
  held.stamp_ = FileStamp{{status.st_dev, status.st_ino},
                          static_cast<std::uint64_t>(status.st_size),
                          static_cast<std::int64_t>(status.st_mtim.tv_sec),
                          static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
  return held;
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      stamp_(std::exchange(other.stamp_, std::nullopt)),
      releasing_(std::move(other.releasing_)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    stamp_ = std::exchange(other.stamp_, std::nullopt);
    releasing_ = std::move(other.releasing_);
  }
  return *this;
}

// An O_PATH descriptor has no data to flush, so its close has nothing to report.
void HeldFile::Release() {
  if (releasing_.joinable()) releasing_.join();
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void HeldFile::ReleaseBeside(std::uint64_t threshold) {
  if (fd_ < 0 || releasing_.joinable()) return;
  if (!stamp_ || stamp_->size < threshold) return Release();
  releasing_ = StartQuietThread([fd = std::exchange(fd_, -1)] { ::close(fd); });
}

}  // namespace platform
