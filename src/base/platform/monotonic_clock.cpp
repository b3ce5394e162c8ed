/*
 * Turns one CLOCK_MONOTONIC reading into whole milliseconds.
 */
#include "base/platform/monotonic_clock.h"

#include <time.h>

namespace platform {
namespace {

constexpr std::uint64_t kMillisecondsPerSecond = 1000;
constexpr long kNanosecondsPerMillisecond = 1000000;

}  // namespace

std::uint64_t MonotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // 2 s and 345678901 ns give 2000 + 345 = 2345; the rest is dropped.
  return static_cast<std::uint64_t>(now.tv_sec) * kMillisecondsPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec / kNanosecondsPerMillisecond);
}

}  // namespace platform
