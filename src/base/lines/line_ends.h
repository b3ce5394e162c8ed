// The two bytes that end every line both programs write, CR LF, and the Ctrl-Z that ends a
// text file's data wherever it stands: whatever follows it is no longer read.
#pragma once

#include <string_view>

namespace lines {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kCtrlZ = '\x1a';

}  // namespace lines
