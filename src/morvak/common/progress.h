// The one-line progress indicator of a long sort on standard error: the bytes read and merged
// so far of all the passes planned so far (progress_figures.h), figures that only grow. It shows only when standard error is a
// terminal and the sort has run for more than a second, is redrawn in place a few times a
// second at most, and Erase takes it off the screen again, so nothing of it stays there and
// nothing of it reaches a redirected standard error. Reporting is cheap: a counter and, at
// most once per call, a look at a monotonic clock, so it may be called for every block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morvak/common/progress_figures.h"

namespace morvak {

class Progress {
 public:
  // Never shows anything.
  Progress() = default;
  // Shows on standard error if it is a terminal. `stop_message` is what a stopping signal
  // writes there; once the line has been shown, the stop erases it before the message.
  static Progress OnStandardError(std::string_view stop_message);

  // A reading of the input (or of a copy of it) begins; its size, when it is known in advance.
  void StartReading(std::optional<std::uint64_t> size) {
    if (enabled_) figures_.StartPass(size, false);
  }
  // `bytes` more of the input have been read.
  void Read(std::size_t bytes) { Advance(bytes); }
  // A merge of spills that hold `spill_bytes` in all begins.
  void StartMerge(std::uint64_t spill_bytes) {
    if (enabled_) figures_.StartPass(spill_bytes, true);
  }
  // The merge has read `bytes` more of its spills.
  void Merged(std::size_t bytes) { Advance(bytes); }
  // Takes the line off the screen, if it is shown, and shows nothing more. REQUIRES: called
  // before anything else is written to standard error.
  void Erase();

 private:
  void Advance(std::size_t bytes) {
    if (!enabled_) return;
    figures_.Add(bytes);
    DrawIfDue();
  }
  void DrawIfDue();
  void Draw();

  bool enabled_ = false;
  std::string stop_message_;
  std::uint64_t next_draw_ms_ = 0;
  ProgressFigures figures_;
  std::size_t shown_width_ = 0;  // columns the line takes on the screen now; 0 when not shown
};

}  // namespace morvak
