// The console lines of the program: texts written at once, a line end as CR LF, numbers
// rendered with their sign blank. The output mode is fixed once at start from the standard
// handles; on redirected output only the plain bytes are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talverin {

enum class OutputMode { kDisplay, kRedirected };

// A signed count as the console shows it: a blank or "-", the digits, a blank.
std::string RenderNumber(std::int64_t value);

class Console {
 public:
  static constexpr int kBannerColour = 15;
  static constexpr int kTextColour = 7;

  // Takes the output mode from what standard output is.
  static Console FromStandardHandles();
  explicit Console(OutputMode output_mode) : output_mode_(output_mode) {}

  void SetForeground(int colour);
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  void WriteNumberLine(std::int64_t value);
  // Bytes exactly as given, without colours: the failure report's way of writing.
  void WritePlain(std::string_view bytes);

  OutputMode output_mode() const { return output_mode_; }

 private:
  OutputMode output_mode_;
};

}  // namespace talverin
