// How many threads the steps of a sort keep busy at once: the processor's cores, or fewer when
// the sort job was given a limit. Every step that starts threads asks here rather than the
// processor, so one setting holds for the whole sort.
#pragma once

namespace morvak {

// The processor's cores (at least one), or the limit, when one is set and lower.
unsigned ThreadsAtOnce();
// 0 lifts the limit.
void LimitThreadsAtOnce(unsigned limit);

}  // namespace morvak
