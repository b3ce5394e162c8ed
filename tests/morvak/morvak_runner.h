// Running the built sort command in a test: the common call with its arguments, the sort
// itself run in the test's own process, and the generated inputs that several tests sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "morvak/bounded_sort.h"
#include "morvak/options.h"
#include "test_support.h"

namespace morvak::tests {

// Whether the programs are built with the address sanitizer, which maps terabytes of shadow
// memory (no address-space limit allows it) and reads /proc to start.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

RunResult RunMorvak(const std::vector<std::string>& arguments, const std::string& working_directory = "");
// Sorts the file `input` into the file `output` by SortInBoundedMemory in this process, without
// progress, in the line format given, and returns what was written.
std::string SortFileInProcess(const std::string& input, const std::string& output, const morvak::SortSettings& settings,
                              lines::LineFormat format = lines::LineFormat::kCarriageReturn);

// Settings that cut a sort into pieces as small as the cuts allow, counted on `threads`
// threads (1: one reader), spilling into `spill_directory`.
morvak::SortSettings SmallPieceSettings(const std::string& spill_directory, morvak::OutputMode mode,
                                        std::size_t threads, std::size_t memory_budget, morvak::Repeats repeats);

// `count` lines of 0 to 40 bytes from an alphabet with bytes above 0x7F, many sharing long
// beginnings and many repeated, each ending in CR LF; the same lines for the same seed.
std::vector<std::string> GeneratedLines(std::size_t count, unsigned seed);
std::string JoinedWithCrLf(const std::vector<std::string>& lines);
// What the sort must give: the lines in byte order, each ending in CR LF.
std::string SortedWithCrLf(std::vector<std::string> lines);
// One record of the counted layout: the count right-aligned in seven places, a blank, the
// line and CR LF.
std::string CountedRecord(std::uint64_t count, const std::string& line);
// What `-c --by-count` must give for these lines, from a std::map count: the distinct lines by
// falling count, lines of one count in byte order.
std::string ByCountWithCrLf(const std::vector<std::string>& lines);

}  // namespace morvak::tests
