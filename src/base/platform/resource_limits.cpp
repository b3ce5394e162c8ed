#include "base/platform/resource_limits.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

namespace platform {
namespace {

constexpr char kOwnGroups[] = "/proc/self/cgroup";
constexpr char kGroupRoot[] = "/sys/fs/cgroup";
// A v1 group without a limit reports the largest page-aligned number; anything this large is
// no limit.
constexpr std::size_t kNoLimitAbove = std::size_t{1} << 62;

std::optional<std::size_t> SoftLimit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::optional<std::size_t> Smaller(std::optional<std::size_t> a, std::optional<std::size_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// A limit file's number; nothing for "max", a missing file or anything unreadable.
std::optional<std::size_t> ReadLimitFile(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text)) return std::nullopt;
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value >= kNoLimitAbove) return std::nullopt;
  return value;
}

// The smallest limit of `file` in the group `group` below `root` and every group above it.
std::optional<std::size_t> SmallestAlongPath(const std::string& root, std::string group, const std::string& file) {
  std::optional<std::size_t> smallest;
  for (;;) {
    smallest = Smaller(smallest, ReadLimitFile(root + group + "/" + file));
    if (group.empty() || group == "/") return smallest;
    group.erase(group.rfind('/'));
  }
}

}  // namespace

std::optional<std::size_t> AddressSpaceLimit() { return Smaller(SoftLimit(RLIMIT_AS), SoftLimit(RLIMIT_DATA)); }

std::optional<std::size_t> OpenFilesLimit() { return SoftLimit(RLIMIT_NOFILE); }

std::optional<std::size_t> ControlGroupMemoryLimit() {
  // Lines "ID:CONTROLLERS:PATH"; v2's single hierarchy has ID 0 and no controllers.
  std::ifstream groups(kOwnGroups);
  std::optional<std::size_t> smallest;
  for (std::string line; std::getline(groups, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      smallest = Smaller(smallest, SmallestAlongPath(kGroupRoot, path, "memory.max"));
      smallest = Smaller(smallest, SmallestAlongPath(std::string(kGroupRoot) + "/unified", path, "memory.max"));
    } else if (controllers == "memory") {
      smallest = Smaller(smallest, SmallestAlongPath(std::string(kGroupRoot) + "/memory", path, "memory.limit_in_bytes"));
    }
  }
  return smallest;
}

}  // namespace platform
