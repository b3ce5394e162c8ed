// The processors a process may run on follow its affinity mask, not the machine's count: a
// thread held to one or two processors sees that many, and a thread nothing holds sees the
// processors the kernel lists for it.
#include "base/platform/allowed_processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The processors in /proc/self/status's "Cpus_allowed_list", such as "0-3,8,10-11".
std::vector<int> ListedProcessors() {
  std::ifstream status("/proc/self/status");
  std::vector<int> processors;
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("Cpus_allowed_list:")) continue;
    std::istringstream ranges(line.substr(line.find(':') + 1));
    for (std::string range; std::getline(ranges, range, ',');) {
      const std::size_t dash = range.find('-');
      const int first = std::stoi(range);
      const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
      for (int processor = first; processor <= last; ++processor) processors.push_back(processor);
    }
  }
  return processors;
}

// What AllowedProcessors says on a thread held to `processors`; 0 when it cannot be held.
unsigned SeenWhenHeldTo(const std::vector<int>& processors) {
  unsigned seen = 0;
  std::thread([&] {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (const int processor : processors) CPU_SET(processor, &mask);
    if (::sched_setaffinity(0, sizeof(mask), &mask) == 0) seen = platform::AllowedProcessors();
  }).join();
  return seen;
}

TEST(AllowedProcessorsTest, FollowsTheAffinityMask) {
  const std::vector<int> listed = ListedProcessors();
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(platform::AllowedProcessors(), listed.size());
  EXPECT_EQ(SeenWhenHeldTo({listed.front()}), 1u);
  if (listed.size() >= 2) {
    EXPECT_EQ(SeenWhenHeldTo({listed.front(), listed.back()}), 2u);
  }
}

}  // namespace
