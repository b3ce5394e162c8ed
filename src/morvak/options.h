// The command line of the sort command: `morvak [OPTION]... INPUT OUTPUT`, options in GNU
// style (short options with their value attached or next, long options with "=" or the next
// argument, "--" ending the options). A malformed line is a usage failure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace talverin::morvak {

struct Options {
  bool show_help = false;
  bool show_version = false;
  std::optional<std::size_t> memory_bytes;  // -S, --memory
  std::optional<std::string> temp_directory;  // -T, --temp-dir
  std::string input;
  std::string output;
};

Options ParseOptions(const std::vector<std::string>& arguments);

// A size such as "64M": decimal digits, then an optional K, M, G or T (powers of 1024, either
// letter case); no suffix means bytes. Empty when malformed, zero or too large.
std::optional<std::size_t> ParseSize(const std::string& text);

}  // namespace talverin::morvak
