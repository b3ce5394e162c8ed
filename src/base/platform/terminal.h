// The terminal services of the platform: the terminal type named by the environment, and a
// key-reading mode for one terminal (no line editing, no echo, no signal keys) that sets the
// terminal's own mode back when it ends, whatever key was read.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

namespace platform {

// TERM, or nothing when it is not set.
std::optional<std::string> TerminalType();

class KeyReadingMode {
 public:
  // Saves the terminal's mode and switches to reading single keys; does nothing when the
  // descriptor is no terminal.
  explicit KeyReadingMode(int fd);
  ~KeyReadingMode();
  KeyReadingMode(const KeyReadingMode&) = delete;
  KeyReadingMode& operator=(const KeyReadingMode&) = delete;

  // Throws away every key typed and not yet read.
  void DiscardTypedKeys();
  // Waits for one key. Returns at once when the terminal has gone (end of input, an error).
  void ReadOneKey();

 private:
  int fd_;
  std::optional<termios> saved_mode_;
};

}  // namespace platform
