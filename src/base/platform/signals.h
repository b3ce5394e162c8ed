// The signals that must not end a run: Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), a closed pipe on
// standard output (SIGPIPE) and a file size limit (SIGXFSZ, so that the write fails with EFBIG
// and is reported) are ignored from construction until Restore, which sets back the
// dispositions found at construction. Children started meanwhile inherit the ignored
// dispositions, so the keyboard cannot stop the sort command either, and a size limit makes
// its writes fail too.
#pragma once

#include <signal.h>

#include <array>

namespace platform {

class IgnoredSignals {
 public:
  IgnoredSignals();
  ~IgnoredSignals() { Restore(); }
  IgnoredSignals(const IgnoredSignals&) = delete;
  IgnoredSignals& operator=(const IgnoredSignals&) = delete;

  // Sets back the old dispositions; later calls do nothing.
  void Restore();

 private:
  static constexpr std::array<int, 4> kIgnored = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};

  std::array<struct sigaction, kIgnored.size()> old_actions_{};
  bool restored_ = false;
};

}  // namespace platform
