/*
 * Reads the environment switch for explanations and builds the explanation line, using the message
 * alone when there is neither explanation nor note.
 */
#include "talverin/failures/explanation.h"

#include <cstdlib>

#include "talverin/failures/messages.h"

namespace talverin {
namespace {

constexpr std::string_view kProgramPrefix = "talverin: ";

}  // namespace

bool ExplanationWanted() {
  const char* value = std::getenv(std::string(kExplainVariable).c_str());
  // Only the exact value "1" counts; an empty value or "yes" does not.
  return value != nullptr && std::string_view(value) == "1";
}

std::string ExplanationLine(const Failure& failure, std::string_view note) {
  std::string line(kProgramPrefix);
  const std::string_view message = MessageText(failure.number());
  if (failure.explanation().empty() && note.empty()) {
    line += message;
  } else {
    // The two are joined without a separator, so a note must bring its own.
    line += failure.explanation();
    line += note;
    line += " (";
    line += message;
    line += ')';
  }
  line += '\n';
  return line;
}

}  // namespace talverin
