// Running the built sort command in a test: the common call with its arguments, and the
// generated inputs that several tests sort.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace talverin::testing {

RunResult RunMorvak(const std::vector<std::string>& arguments, const std::string& working_directory = "");

// `count` lines of 0 to 40 bytes from an alphabet with bytes above 0x7F, many sharing long
// beginnings and many repeated, each ending in CR LF; the same lines for the same seed.
std::vector<std::string> GeneratedLines(std::size_t count, unsigned seed);
std::string JoinedWithCrLf(const std::vector<std::string>& lines);
// What the sort must give: the lines in byte order, each ending in CR LF.
std::string SortedWithCrLf(std::vector<std::string> lines);

}  // namespace talverin::testing
