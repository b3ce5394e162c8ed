// Fuzzes the sort command's whole sort: the input file read by its line reader, counted,
// spilled in runs under a small memory budget and merged in several passes, on one thread or
// two, then put in the output's place. The output must be the reference's lines in unsigned
// byte order, each ending in CR LF, or each distinct line once, alone or after its count, in
// byte order or by count; and no temporary file may be left beside it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "morvak/common/failure.h"
#include "morvak/options.h"
#include "morvak/sort_command.h"
#include "reference.h"

namespace {

using fuzzing::Mismatch;
using fuzzing::ReadAll;

const std::string& ScratchDirectory() {
  static const std::string directory = fuzzing::MakeScratchDirectory("morvak-fuzz");
  return directory;
}

std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Budgets a little above what an empty line table takes itself, so that a few kilobytes of
// distinct lines fill a table and spill; below 48 KB the merge reads only two runs at once,
// so three runs or more need several passes. A smaller budget would spill every line as a run
// of its own and make an input cost thousands of runs.
constexpr std::size_t kBudgets[] = {28 * 1024, 32 * 1024, 40 * 1024, 64 * 1024};

// What the output mode gives for the reference's lines: std::sort, then equal lines counted.
std::string Expected(std::vector<std::string> lines, morvak::OutputMode mode) {
  std::sort(lines.begin(), lines.end());  // std::string compares its bytes as unsigned
  if (mode == morvak::OutputMode::kEveryLine) return reference::Joined(lines);
  std::vector<std::pair<std::uint64_t, std::string>> counted;
  for (const std::string& line : lines) {
    if (counted.empty() || counted.back().second != line) counted.emplace_back(0, line);
    ++counted.back().first;
  }
  if (mode == morvak::OutputMode::kByCount) {
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  }
  std::string bytes;
  for (const auto& [count, line] : counted) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%7" PRIu64 " ", count);
    bytes += (mode == morvak::OutputMode::kUnique ? "" : prefix) + line + "\r\n";
  }
  return bytes;
}

constexpr morvak::OutputMode kModes[] = {morvak::OutputMode::kEveryLine, morvak::OutputMode::kUnique,
                                         morvak::OutputMode::kCount, morvak::OutputMode::kByCount};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  const std::string input = ScratchDirectory() + "/in.txt";
  const std::string output = ScratchDirectory() + "/out.txt";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  // An old output is replaced whole; every other input starts without one.
  if (bytes[0] & 0x10) {
    std::ofstream(output, std::ios::binary | std::ios::trunc) << "old output\r\n";
  } else {
    ::unlink(output.c_str());
  }
  // The input may be its own output: the sorted lines then take its place.
  const bool in_place = (bytes[0] & 0x20) != 0;
  try {
    // One thread, or two: enough to run the steps that hand work to helper threads, while an
    // input still starts only a few of them.
    const unsigned threads = (bytes[0] & 0x40) != 0 ? 2 : 1;
    morvak::SortSettings settings;
    settings.memory_budget = kBudgets[bytes[0] % 4];
    settings.threads = morvak::ThreadCount(threads);
    settings.shape = morvak::ShapeOf(kModes[(bytes[0] >> 2) % 4]);
    morvak::RunSortCommand(input, in_place ? input : output, settings);
  } catch (const morvak::Failure& failure) {
    Mismatch("the sort failed: " + failure.message());
  }
  if (ReadAll(in_place ? input : output) != Expected(reference::CutLines(data), kModes[(bytes[0] >> 2) % 4])) {
    Mismatch("sorted output differs");
  }
  if (!in_place && ReadAll(input) != data) Mismatch("input changed");
  const std::vector<std::string> left = Entries(ScratchDirectory());
  for (const std::string& name : left) {
    if (name != "in.txt" && name != "out.txt") Mismatch("file left beside the output: " + name);
  }
  return 0;
}
