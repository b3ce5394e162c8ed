// The sort command under faults of the system, run as the built program: with no thread to be
// had, every output mode still gives its whole result, in memory, counted in pieces and
// spilled and merged in several passes, with the fault library preloaded to refuse every
// thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <random>

#include "e2e_fixture.h"
#include "fault_fixture.h"
#include "preloaded_fault.h"

namespace talverin::tests {
namespace {

// `lines` lines of five letters, `distinct` different ones at most, the first ones far more
// often than the last, so that counts differ and many are equal.
std::vector<std::size_t> SkewedKeys(std::size_t lines, std::size_t distinct) {
  std::mt19937 random(28);
  std::vector<std::size_t> keys;
  keys.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) keys.push_back(std::min(random() % distinct, random() % distinct));
  return keys;
}

std::string LineFor(std::size_t key) { return WordFor(key, 5); }

std::string Joined(const std::vector<std::size_t>& keys) {
  std::string bytes;
  for (std::size_t key : keys) bytes += LineFor(key) + "\r\n";
  return bytes;
}

std::string CountedRecord(std::uint64_t count, const std::string& line) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%7" PRIu64 " ", count);
  return prefix + line + "\r\n";
}

enum class Mode { kEveryLine, kUnique, kCount, kByCount };

struct ModeCase {
  const char* name;
  Mode mode;
  std::vector<std::string> options;
};

const ModeCase kModes[] = {
    {"every line", Mode::kEveryLine, {}},
    {"-u", Mode::kUnique, {"-u"}},
    {"-c", Mode::kCount, {"-c"}},
    {"-c --by-count", Mode::kByCount, {"-c", "--by-count"}},
};

// What the mode makes of the lines. A key's line is five letters of its number, so the keys'
// order is the lines' byte order.
std::string Expected(const std::vector<std::size_t>& keys, Mode mode) {
  std::vector<std::uint64_t> counts;
  for (std::size_t key : keys) {
    if (key >= counts.size()) counts.resize(key + 1);
    ++counts[key];
  }
  std::vector<std::size_t> order;
  for (std::size_t key = 0; key < counts.size(); ++key) {
    if (counts[key] != 0) order.push_back(key);
  }
  if (mode == Mode::kByCount) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });
  }
  std::string bytes;
  for (std::size_t key : order) {
    const std::string line = LineFor(key);
    switch (mode) {
      case Mode::kEveryLine:
        for (std::uint64_t i = 0; i < counts[key]; ++i) bytes += line + "\r\n";
        break;
      case Mode::kUnique:
        bytes += line + "\r\n";
        break;
      case Mode::kCount:
      case Mode::kByCount:
        bytes += CountedRecord(counts[key], line);
        break;
    }
  }
  return bytes;
}

struct SortCase {
  const char* name;
  std::size_t lines;
  const char* memory;
};

// 400,000 lines are sorted and joined in parallel when threads can be had; 1,400,000 (10 MB)
// are cut into pieces counted at once; 64K of memory spills some fifty times and merges in
// several passes.
const SortCase kSorts[] = {
    {"in memory", 400000, "-S1G"},
    {"in pieces", 1400000, "-S1G"},
    {"spilled", 400000, "-S64K"},
};

TEST(MorvakWithoutThreads, SortsOnTheCallingThreadInEveryMode) {
  for (const SortCase& sort : kSorts) {
    const std::vector<std::size_t> keys = SkewedKeys(sort.lines, 60000);
    const std::string input = Joined(keys);
    for (const ModeCase& mode : kModes) {
      SCOPED_TRACE(std::string(sort.name) + ", " + mode.name);
      TempDir work;
      WriteFile(work / "in", input);
      RunOptions options{.arguments = mode.options, .environment_overrides = PreloadedFault("pthread_create", EAGAIN)};
      options.arguments.insert(options.arguments.end(), {sort.memory, "-T", work.path(), work / "in", work / "out"});

      const RunResult result = RunProgram(PreloadableMorvak(), options);

      EXPECT_EQ(result.error_output, "");
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_TRUE(SameBytes(ReadFile(work / "out"), Expected(keys, mode.mode)));
      EXPECT_TRUE(SameBytes(ReadFile(work / "in"), input));
      EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"in", "out"}));
    }
  }
}

}  // namespace
}  // namespace talverin::tests
