#include "base/platform/emptying_behind.h"

#include <system_error>

#include "base/platform/quiet_thread.h"

namespace platform {

EmptyingBehind::~EmptyingBehind() { Settle(); }

void EmptyingBehind::Begin(int fd) {
  try {
    helper_ = StartQuietThread([this, fd] { error_ = EmptyFile(fd); });
  } catch (const std::system_error&) {
    error_ = EmptyFile(fd);
  }
}

SystemError EmptyingBehind::Settle() {
  if (helper_.joinable()) helper_.join();
  return error_;
}

}  // namespace platform
