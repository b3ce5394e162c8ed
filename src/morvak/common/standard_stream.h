// The name that stands for a standard stream on the command line: standard input as an
// INPUT, standard output as the OUTPUT.
#pragma once

#include <string_view>

namespace morvak {

inline constexpr std::string_view kStandardStream = "-";

}  // namespace morvak
