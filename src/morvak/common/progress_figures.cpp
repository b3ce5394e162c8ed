/*
 * Adds up the bytes done and planned across passes and words them for display. A pass of known
 * size enters the plan when it starts; one of unknown size counts as what it has done so far, and
 * that amount is settled into the plan when the next pass starts.
 */
#include "morvak/common/progress_figures.h"

#include <algorithm>
#include <cstdio>

namespace morvak {
namespace {

constexpr double kBytesPerMegabyte = 1e6;
constexpr std::size_t kTextSize = 80;

double Megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / kBytesPerMegabyte; }

}  // namespace

void ProgressFigures::StartPass(std::optional<std::uint64_t> bytes, bool merging) {
  // Must come before the start is reset: after 5 MB from a pipe, a merge of 8 MB takes planned_
  // from 0 to 5 to 13.
  if (unknown_pass_start_) planned_ += done_ - *unknown_pass_start_;
  unknown_pass_start_.reset();
  if (bytes) {
    planned_ += *bytes;
  } else {
    unknown_pass_start_ = done_;
  }
  merged_ = merged_ || merging;
}

std::uint64_t ProgressFigures::planned() const {
  const std::uint64_t running = unknown_pass_start_ ? done_ - *unknown_pass_start_ : 0;
  // A file that grows while it is read gives more than its size said.
  return std::max(planned_ + running, done_);
}

std::string ProgressFigures::Text() const {
  const char* const what = merged_ ? "read and merged" : "read";
  char text[kTextSize];
  if (unknown_pass_start_) {
    std::snprintf(text, sizeof text, "morvak: %.1f MB %s", Megabytes(done_), what);
  } else {
    std::snprintf(text, sizeof text, "morvak: %.1f of %.1f MB %s", Megabytes(done_), Megabytes(planned()), what);
  }
  return text;
}

}  // namespace morvak
