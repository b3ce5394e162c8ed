// The sort command under the limits a process may run under: a handful of descriptors with
// thousands of spills, or with a default budget large enough for several counting pieces; a
// file size limit little above the input with passes of merges; a line longer than the whole
// budget, a small address space or data limit with the default budget, also for a frequency
// list; the default budget for a given amount of memory, and for a small input.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "morvak/common/memory_budget.h"
#include "morvak/counting/line_table.h"
#include "morvak_runner.h"

namespace morvak::tests {
namespace {

using morvak::kMebibyte;

// The three standard handles, the input, the output, a spill file and four spare (the
// sanitizers' checks open a pipe at times): far fewer than the spills.
constexpr rlim_t kFewDescriptors = 10;

RunResult RunWithFewDescriptors(const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = arguments;
  options.open_files_limit = kFewDescriptors;
  return RunProgram(MorvakBinary(), options);
}

TEST(MorvakLimitsTest, ThousandsOfSpillsMergeWithinAFewDescriptors) {
  TempDir dir;
  const std::vector<std::string> lines = GeneratedLines(200000, 21);
  WriteFile(dir / "in", JoinedWithCrLf(lines));
  const RunResult result = RunWithFewDescriptors({"-S64K", dir / "in", dir / "out"});
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir / "out", SortedWithCrLf(lines)));
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in", "out"}));
}

// A line longer than the budget fills a table on its own; once it is spilled, the table holds
// as many short lines as a table that never saw it.
// With 64K of memory the 4 MB input spills some hundred times and merges in four passes, or
// more with --by-count's half budget for merging, which then writes spills ordered by count and
// merges those. The passes take turns between two spill files and write each from its
// beginning again, so neither file ever grows much past the input, and a file size limit a
// quarter above the input and the output is enough.
TEST(MorvakLimitsTest, MergePassesKeepTheSpillFilesWithinAFileSizeLimit) {
  TempDir dir;
  const std::vector<std::string> lines = GeneratedLines(200000, 28);
  const std::string input = JoinedWithCrLf(lines);
  WriteFile(dir / "in", input);
  const std::string counted = ByCountWithCrLf(lines);
  struct Mode {
    std::vector<std::string> options;
    std::string expected;
  };
  for (const Mode& mode : {Mode{{}, SortedWithCrLf(lines)}, Mode{{"-c", "--by-count"}, counted}}) {
    RunOptions options;
    options.arguments = mode.options;
    options.arguments.insert(options.arguments.end(), {"-S64K", dir / "in", dir / "out"});
    options.file_size_limit = std::max(input.size(), mode.expected.size()) / 4 * 5;
    const RunResult result = RunProgram(MorvakBinary(), options);
    EXPECT_EQ(result.error_output, "") << mode.options.size();
    EXPECT_EQ(result.exit_status, 0) << mode.options.size();
    EXPECT_TRUE(SameFile(dir / "out", mode.expected)) << mode.options.size();
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in", "out"}));
  }
}

TEST(MorvakLimitsTest, LineLongerThanTheBudgetGivesItsMemoryBack) {
  const std::size_t budget = kMebibyte;
  const auto short_lines_held = [](morvak::LineTable& table) {
    std::size_t held = 0;
    while (table.Add(std::to_string(held))) ++held;
    return held;
  };
  morvak::LineTable fresh(budget);
  const std::size_t fresh_holds = short_lines_held(fresh);
  morvak::LineTable table(budget);
  ASSERT_TRUE(table.Add(std::string(2 * budget, 'x')));
  ASSERT_FALSE(table.Add("0"));
  table.Clear();
  EXPECT_EQ(short_lines_held(table), fresh_holds);
}

TEST(MorvakLimitsTest, LongLineAmongShortOnesSortsWithinAFewDescriptors) {
  TempDir dir;
  std::vector<std::string> lines{std::string(std::size_t{2} << 20, 'm')};
  for (int i = 0; i < 2000; ++i) lines.push_back(std::to_string(i));
  WriteFile(dir / "in", JoinedWithCrLf(lines));
  const RunResult result = RunWithFewDescriptors({"-S1M", dir / "in", dir / "out"});
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir / "out", SortedWithCrLf(lines)));
}

TEST(MorvakLimitsTest, DefaultBudgetFitsASmallAddressSpace) {
  if (kSanitizedBuild) GTEST_SKIP() << "the address sanitizer maps far more than the limit";
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "needs prlimit";
  TempDir dir;
  const std::vector<std::string> lines = GeneratedLines(300000, 8);
  WriteFile(dir / "in", JoinedWithCrLf(lines));
  for (const char* limit : {"--as=1500000000", "--as=120000000", "--data=120000000"}) {
    RunOptions options;
    options.arguments = {limit, MorvakBinary(), dir / "in", dir / "out"};
    const RunResult result = RunProgram("/usr/bin/prlimit", options);
    EXPECT_EQ(result.exit_status, 0) << limit << ": " << result.error_output;
    EXPECT_TRUE(SameFile(dir / "out", SortedWithCrLf(lines))) << limit;
  }
}

// A frequency list of 10 MB of words, most of them distinct, under a limit on address space
// or data that leaves the default budget little room: the threads' stacks (8 MiB each, all of
// them counted) and the places that order the lines by count must fit beside it.
TEST(MorvakLimitsTest, DefaultBudgetLeavesRoomForStacksAndTheOrderByCount) {
  if (kSanitizedBuild) GTEST_SKIP() << "the address sanitizer maps far more than the limit";
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "needs prlimit";
  std::mt19937 random(28);
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  while (bytes < 10'000'000) {
    std::string word(4 + random() % 9, 'a');
    for (char& letter : word) letter = static_cast<char>('a' + random() % 26);
    bytes += word.size() + 2;
    lines.push_back(std::move(word));
  }
  const std::string expected = ByCountWithCrLf(lines);
  TempDir dir;
  WriteFile(dir / "in", JoinedWithCrLf(lines));
  for (const char* limit : {"--as=48000000", "--data=32000000"}) {
    RunOptions options;
    options.arguments = {limit, MorvakBinary(), "-c", "--by-count", dir / "in", dir / "out"};
    const RunResult result = RunProgram("/usr/bin/prlimit", options);
    EXPECT_EQ(result.error_output, "") << limit;
    EXPECT_EQ(result.exit_status, 0) << limit;
    EXPECT_TRUE(SameFile(dir / "out", expected)) << limit;
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in", "out"})) << limit;
  }
}

// Each piece counted on a thread of its own may spill into a file of its own, so a process
// with few descriptors counts in no more pieces than it may open spill files. The address
// space makes the default budget room for four pieces of the smallest size; the file's
// distinct lines overflow four such tables, so every piece spills. Eight descriptors hold the
// three standard ones, the input, the output and three spill files: a sort that made four
// pieces (on four or more processors) fails at the fourth spill file. The lines are 0 to N-1
// written in four base-94 digits, in an order a multiplier mixes: sorted, they come back
// counted up.
TEST(MorvakLimitsTest, FewDescriptorsKeepTheDefaultBudgetFromCountingInPieces) {
  if (kSanitizedBuild) GTEST_SKIP() << "the address sanitizer maps far more than the limit";
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "needs prlimit";
  constexpr std::uint32_t kLines = 8'000'000;
  constexpr std::uint32_t kMixer = 7'654'321;  // shares no factor with kLines
  constexpr std::size_t kDigits = 4;
  const auto line_of = [](std::uint32_t value, char* at) {
    for (std::size_t digit = kDigits; digit-- > 0; value /= 94) at[digit] = static_cast<char>('!' + value % 94);
  };
  std::string input(kLines * (kDigits + 1), '\r');
  std::string expected(kLines * (kDigits + 2), '\n');
  for (std::uint32_t i = 0; i < kLines; ++i) {
    line_of(static_cast<std::uint32_t>(std::uint64_t{i} * kMixer % kLines), &input[i * (kDigits + 1)]);
    line_of(i, &expected[i * (kDigits + 2)]);
    expected[i * (kDigits + 2) + kDigits] = '\r';
  }
  TempDir dir;
  WriteFile(dir / "in", input);
  RunOptions options;
  options.arguments = {"--nofile=8", "--as=1100000000", MorvakBinary(), dir / "in", dir / "out"};
  const RunResult result = RunProgram("/usr/bin/prlimit", options);
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir / "out", expected));
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in", "out"}));
}

// A quarter of what the process may have, at least 64M and at most 8G, but never more than
// half of it.
TEST(MorvakLimitsTest, DefaultBudgetFollowsTheSmallestLimit) {
  struct Case {
    std::size_t available;
    std::size_t budget;
  };
  const Case cases[] = {
      {0, 64 * kMebibyte},                          // not known
      {64 * kMebibyte, 32 * kMebibyte},             // the floor would be all of it
      {200 * kMebibyte, 64 * kMebibyte},            // the floor
      {1024 * kMebibyte, 256 * kMebibyte},          // a quarter
      {std::size_t{64} << 30, std::size_t{8} << 30},  // the ceiling
  };
  for (const Case& c : cases) EXPECT_EQ(morvak::DefaultMemoryBudget(c.available), c.budget) << c.available;
}

// An input of at most 64 KiB is given a budget of its own, without a look at the limits, that
// holds even the most lines such an input has: distinct two-byte lines sort without a spill
// (the missing directory for spills would fail the first), and a larger input gets the default.
TEST(MorvakLimitsTest, SmallInputHasABudgetThatHoldsItWhole) {
  std::string lines;
  for (int first = '!'; first <= '~' && lines.size() < 64 * 1024; ++first) {
    for (int second = 0x20; second < 0x100 && lines.size() < 64 * 1024; ++second) {
      lines += {static_cast<char>(first), static_cast<char>(second), '\r', '\n'};
    }
  }
  ASSERT_EQ(lines.size(), 64u * 1024);
  TempDir dir;
  WriteFile(dir / "in", lines);
  const RunResult result = RunMorvak({"-T", dir / "nowhere", dir / "in", dir / "out"});
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir / "out", lines));  // made in byte order
  morvak::ThreadCount threads;
  EXPECT_EQ(morvak::DefaultMemoryBudgetFor(64 * 1024, threads), 8 * kMebibyte);
  EXPECT_EQ(morvak::DefaultMemoryBudgetFor(64 * 1024 + 1, threads), morvak::MemoryBudget(std::nullopt, threads));
  EXPECT_EQ(morvak::DefaultMemoryBudgetFor(std::nullopt, threads), morvak::MemoryBudget(std::nullopt, threads));
}

}  // namespace
}  // namespace morvak::tests
