// The signals that must not end a run: Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT) and a closed pipe on
// standard output (SIGPIPE) are ignored from construction until Restore, which sets back the
// dispositions found at construction. Children started meanwhile inherit the ignored
// dispositions, so the keyboard cannot stop the sort command either.
#pragma once

#include <signal.h>

#include <array>

namespace talverin::platform {

class IgnoredSignals {
 public:
  IgnoredSignals();
  ~IgnoredSignals() { Restore(); }
  IgnoredSignals(const IgnoredSignals&) = delete;
  IgnoredSignals& operator=(const IgnoredSignals&) = delete;

  // Sets back the old dispositions; later calls do nothing.
  void Restore();

 private:
  static constexpr std::array<int, 3> kIgnored = {SIGINT, SIGQUIT, SIGPIPE};

  std::array<struct sigaction, kIgnored.size()> old_actions_{};
  bool restored_ = false;
};

}  // namespace talverin::platform
