// Runs a program on a fresh pseudo-terminal, as a user at a terminal would: the terminal is
// its controlling terminal and, unless a test redirects them, its standard input, output and
// error. A test types bytes at the terminal and reads back what reached it. The end of the
// program's output is found without guessing at timing: once the program has ended, a marker
// is written through the same terminal behind it, and reading stops at the marker.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talverin::tests {

inline constexpr std::chrono::seconds kPatience{10};

struct TerminalRunOptions {
  std::vector<std::string> arguments;              // after the program's name
  std::string working_directory;                   // empty: the test's own
  std::vector<std::string> environment_overrides;  // "NAME=value" set, or "NAME" removed
  std::optional<std::string> standard_input_file;   // in place of the terminal
  std::optional<std::string> standard_output_file;  // in place of the terminal
  bool standard_output_to_closed_pipe = false;      // a pipe nobody reads any more
  std::string typed_before_start;                   // waiting in the terminal when it starts
};

struct TerminalRunEnd {
  int exit_status = -1;  // -1 when ended by a signal, or not ended in time
  int signal = 0;
};

class TerminalRun {
 public:
  TerminalRun(const std::string& program, const TerminalRunOptions& options);
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // Bytes arriving from the keyboard.
  void Type(std::string_view bytes);
  // Reads the terminal until `text` has appeared; false when it did not in time.
  bool WaitForText(std::string_view text);
  // True once the program sleeps in a read of its standard input, that is, nothing typed is
  // waiting for it.
  bool WaitUntilBlockedReadingInput();
  bool Running();
  // Waits for the program to end, then reads the rest of what it wrote. A program that does
  // not end in time is killed with every process it started; so is what is left of them when
  // the run is destroyed.
  TerminalRunEnd WaitForEnd();

  // Everything the terminal received so far.
  const std::string& output() const { return output_; }
  // The terminal's current mode.
  termios Mode() const;
  // The mode the program started with, read before it was started: read after, it could
  // already be the program's own.
  const termios& ModeAtStart() const { return starting_mode_; }

 private:
  void ReadAvailable(int timeout_ms);

  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  std::optional<TerminalRunEnd> end_;
  std::string output_;
  termios starting_mode_{};
};

// The modes differ in a flag or control character that a program may change.
bool SameMode(const termios& a, const termios& b);

}  // namespace talverin::tests
