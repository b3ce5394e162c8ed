/*
 * Turns names, paths and counts into diagnostic text, leaving all quoting to ShellQuoted.
 */
#include "base/text/shown_text.h"

#include "base/text/shell_quoting.h"

namespace text {

std::string Quoted(std::string_view name) { return ShellQuoted(name, Quotes::kAlways); }

std::string PathShown(std::string_view path) { return ShellQuoted(path, Quotes::kWhenNeeded); }

std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: 32766 gets one at i = 2.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace text
