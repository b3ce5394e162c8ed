// The lines a talverin run writes to redirected standard output, as the tests expect them: the
// banner, the word count, the "Creating" line and a failure report with its address masked
// (see WithoutAddress).
#pragma once

#include <cstddef>
#include <string>

namespace talverin::tests {

inline const std::string kBanner = "TALVERIN.EXE\r\n";
inline std::string Count(std::size_t words) { return "NumberOfWords&: " + std::to_string(words) + " \r\n"; }
inline std::string Creating(const std::string& name) { return "Creating " + name + " ...\r\n"; }
inline std::string Report(const std::string& message) {
  return "\r\n" + message + " in module TALVERIN at address XXXX:XXXX\r\n";
}

}  // namespace talverin::tests
