// The console lines of the program: texts written at once, a line end as CR LF, numbers
// rendered with their sign blank. What the standard handles are is fixed once at start. On a
// terminal that shows colours, the current foreground on background 0 is brought onto the
// terminal in the same write as the next text, and Finish sets the terminal's own colours back;
// redirected output gets the plain bytes only, never an escape sequence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talverin {


enum class OutputMode { kDisplay, kRedirected };

// What the two standard handles were found to be at start. Standard input is tested like
// standard output; only the key wait of the failure report looks at it.
struct ConsoleModes {
  OutputMode output = OutputMode::kRedirected;
  OutputMode input = OutputMode::kRedirected;
  bool shows_colours = false;  // only ever true for a display
};

class Console {
 public:
  static constexpr int kBannerColour = 15;
  static constexpr int kTextColour = 7;
  static constexpr int kBackground = 0;

  // Takes the modes from the standard handles and, for colours, the terminal type.
  static Console FromStandardHandles();
  explicit Console(OutputMode output_mode) : Console(ConsoleModes{output_mode}) {}
  explicit Console(const ConsoleModes& modes) : modes_(modes) {}

  // REQUIRES: 0 <= colour <= 31. Nothing is written until the next text.
  void SetForeground(int colour);
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  void WriteNumberLine(std::int64_t value);
  // Bytes exactly as given, no line end added: the failure report's way of writing. On a
  // colour terminal the current colour still goes ahead of them if it is not shown yet.
  void WritePlain(std::string_view bytes);
  // After the last output of a run: a terminal that was given colours gets its own back.
  void Finish();

  OutputMode output_mode() const { return modes_.output; }
  // Both standard handles are the terminal: only then may the program wait for a key.
  bool AtTerminal() const;

 private:
  static constexpr int kNoColourShown = -1;

  ConsoleModes modes_;
  int foreground_ = kTextColour;
  int shown_foreground_ = kNoColourShown;
};

}  // namespace talverin
