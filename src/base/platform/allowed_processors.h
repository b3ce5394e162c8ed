// How many processors this process may run on: those its affinity mask allows (a process held
// to two processors by its parent sees two), for programs that size their threads from it.
// Returns 0 when the system cannot tell.
#pragma once

namespace platform {

unsigned AllowedProcessors();

}  // namespace platform
