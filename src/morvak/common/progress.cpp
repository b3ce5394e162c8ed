#include "morvak/common/progress.h"

#include <algorithm>
#include <cstdio>

#include "base/platform/cleanup_signals.h"
#include "base/platform/monotonic_clock.h"
#include "base/platform/standard_streams.h"

namespace morvak {
namespace {

constexpr std::uint64_t kQuietMs = 1000;
constexpr std::uint64_t kRedrawMs = 250;
// Narrower than the narrowest usual terminal, so the line never wraps and one CR returns to
// its start.
constexpr std::size_t kMaxWidth = 79;
constexpr char kReturn = '\r';

// Only blanks and CRs: no escape sequence, so it works on any terminal, "dumb" ones too.
std::string Blanking(std::size_t width) {
  std::string bytes(1, kReturn);
  bytes.append(width, ' ');
  bytes += kReturn;
  return bytes;
}

}  // namespace

Progress Progress::OnStandardError(std::string_view stop_message) {
  Progress progress;
  progress.enabled_ = platform::IsTerminal(platform::kStandardError);
  progress.stop_message_ = stop_message;
  progress.next_draw_ms_ = platform::MonotonicMilliseconds() + kQuietMs;
  return progress;
}

void Progress::DrawIfDue() {
  const std::uint64_t now = platform::MonotonicMilliseconds();
  if (now < next_draw_ms_) return;
  next_draw_ms_ = now + kRedrawMs;
  Draw();
}

void Progress::Draw() {
  if (shown_width_ == 0) {
    // From now on a stopping signal finds the line on the screen.
    const platform::CleanupSignalsBlocked blocked;
    platform::InstallCleanupSignals(Blanking(kMaxWidth) + stop_message_);
  }
  const std::string text = figures_.Text();
  std::string line(1, kReturn);
  line += text;
  // Blanks over whatever a longer line before left.
  if (text.size() < shown_width_) line.append(shown_width_ - text.size(), ' ');
  shown_width_ = std::max(shown_width_, text.size());
  platform::WriteIgnoringRefusal(platform::kStandardError, line);
}

void Progress::Erase() {
  if (enabled_ && shown_width_ > 0) {
    platform::WriteIgnoringRefusal(platform::kStandardError, Blanking(shown_width_));
    const platform::CleanupSignalsBlocked blocked;
    platform::InstallCleanupSignals(stop_message_);
  }
  enabled_ = false;
  shown_width_ = 0;
}

}  // namespace morvak
