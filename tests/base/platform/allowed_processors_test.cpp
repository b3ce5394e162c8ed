// The processors a process may run on follow its affinity mask, not the machine's count: a
// thread held to one processor sees one, and the whole mask is seen when nothing holds it.
#include "base/platform/allowed_processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace {

TEST(AllowedProcessorsTest, FollowsTheAffinityMask) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(::sched_getaffinity(0, sizeof(mask), &mask), 0);
  EXPECT_EQ(platform::AllowedProcessors(), static_cast<unsigned>(CPU_COUNT(&mask)));

  int first = 0;
  while (!CPU_ISSET(first, &mask)) ++first;
  unsigned held = 0;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (::sched_setaffinity(0, sizeof(one), &one) == 0) held = platform::AllowedProcessors();
  }).join();
  EXPECT_EQ(held, 1u);
}

}  // namespace
