// The two bytes that end every line both programs write, CR LF, and the Ctrl-Z that ends a
// text file's data wherever it stands: whatever follows it is no longer read; and the other
// format the sort command reads and writes on request, lines that end in LF.
#pragma once

#include <string_view>

namespace lines {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kCtrlZ = '\x1a';

// How a file's lines end: at a CR or CR LF, NUL dropped and Ctrl-Z ending the data (the word
// files' format, and the default); or at an LF alone, every other byte, CR, NUL and Ctrl-Z
// too, a byte of its line (text as Linux keeps it).
enum class LineFormat { kCarriageReturn, kLineFeed };

// What a line written in the format ends in.
inline constexpr std::string_view LineEndOf(LineFormat format) {
  return format == LineFormat::kLineFeed ? std::string_view("\n") : kLineEnd;
}

}  // namespace lines
