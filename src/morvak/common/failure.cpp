#include "morvak/common/failure.h"

#include <cstring>

#include "base/text/shell_quoting.h"

namespace morvak {

void FailUsage(std::string message) { throw Failure(FailureKind::kUsage, std::move(message)); }

void FailOnFile(std::string_view action, std::string_view file, int error) {
  std::string message(action);
  message += ' ';
  message += Quoted(file);
  message += ": ";
  message += std::strerror(error);
  throw Failure(FailureKind::kRun, std::move(message));
}

std::string Quoted(std::string_view name) { return text::ShellQuoted(name, text::Quotes::kAlways); }

void FailOnStandardOutput(int error) {
  throw Failure(FailureKind::kRun, std::string("cannot write standard output: ") + std::strerror(error));
}

}  // namespace morvak
