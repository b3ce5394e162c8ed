#include "talverin/failures/explanation.h"

#include <cstdlib>

#include "base/text/shell_quoting.h"
#include "talverin/failures/messages.h"

namespace talverin {
namespace {

constexpr std::string_view kProgramPrefix = "talverin: ";

}  // namespace

bool ExplanationWanted() {
  const char* value = std::getenv(std::string(kExplainVariable).c_str());
  return value != nullptr && std::string_view(value) == "1";
}

std::string ExplanationLine(const Failure& failure, std::string_view note) {
  std::string line(kProgramPrefix);
  const std::string_view message = MessageText(failure.number());
  if (failure.explanation().empty() && note.empty()) {
    line += message;
  } else {
    line += failure.explanation();
    line += note;
    line += " (";
    line += message;
    line += ')';
  }
  line += '\n';
  return line;
}

std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string Quoted(std::string_view name) { return text::ShellQuoted(name, text::Quotes::kAlways); }

std::string PathShown(std::string_view path) { return text::ShellQuoted(path, text::Quotes::kWhenNeeded); }

}  // namespace talverin
