#include "base/platform/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::optional<std::string> TerminalType() {
  const char* type = std::getenv("TERM");
  if (type == nullptr) return std::nullopt;
  return std::string(type);
}

KeyReadingMode::KeyReadingMode(int fd) : fd_(fd) {
  termios mode {};
  if (::tcgetattr(fd_, &mode) != 0) return;
  saved_mode_ = mode;
  // ISIG off makes Ctrl-C an ordinary key here, so it ends the wait like any other; IXON off
  // keeps Ctrl-S from stopping the terminal while nobody will ever type Ctrl-Q.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(fd_, TCSANOW, &mode);
}

KeyReadingMode::~KeyReadingMode() {
  if (saved_mode_) ::tcsetattr(fd_, TCSANOW, &*saved_mode_);
}

void KeyReadingMode::DiscardTypedKeys() { ::tcflush(fd_, TCIFLUSH); }

void KeyReadingMode::ReadOneKey() {
  char key = 0;
  while (::read(fd_, &key, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace platform
