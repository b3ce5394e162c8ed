// A scratch world for end-to-end runs of the built talverin: a working directory, a stand-in
// sort command first on PATH that records its arguments and leaves a given sorted word file,
// and the report's address made comparable.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace talverin::tests {

struct World {
  TempDir root;
  std::string work = root / "work";
  std::string bin = root / "bin";

  World();
  // The stand-in sort command: writes `sorted` to its second argument (nothing when absent)
  // and exits with `status`.
  void FakeSort(std::optional<std::string> sorted, int status = 0);
  // Whether the stand-in ran, and with which arguments.
  std::optional<std::vector<std::string>> SortArguments() const;
  RunResult Run(const std::vector<std::string>& arguments, RunOptions options = {}) const;
  // Every file of the working directory with its bytes.
  std::map<std::string, std::string> Files() const;
};

// Replaces the two four-digit numbers after " at address " by "XXXX:XXXX".
std::string WithoutAddress(const std::string& output);

// Words as the unsorted word file or word list holds them.
std::string Lines(const std::vector<std::string>& lines);

}  // namespace talverin::tests
