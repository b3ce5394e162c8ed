/*
 * Each helper builds the whole message and throws it as a Failure, so control never returns to the
 * caller; `error` is an errno value that strerror turns into the closing reason.
 */
#include "morvak/common/failure.h"

#include <cstring>

#include "base/text/shown_text.h"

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

void FailOnStandardOutput(int error) {
  throw Failure(FailureKind::kRun, std::string("cannot write standard output: ") + std::strerror(error));
}

}  // namespace morvak
