/*
 * Counts the processors set in the calling thread's affinity mask; a failed query gives 0.
 */
#include "base/platform/allowed_processors.h"

#include <sched.h>

namespace platform {

unsigned AllowedProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&allowed));
}

}  // namespace platform
