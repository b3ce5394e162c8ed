// The one failure type of the sort command. It is thrown where an operation fails, carrying
// the whole line to report (without "morvak: ") and whether it was a usage error, and caught
// once, in main, which cleans up, reports and sets the exit status.
#pragma once

#include <string>
#include <string_view>

#include "base/text/shown_text.h"

namespace morvak {

enum class FailureKind { kUsage, kRun };

class Failure {
 public:
  Failure(FailureKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  FailureKind kind() const { return kind_; }
  const std::string& message() const { return message_; }

 private:
  FailureKind kind_;
  std::string message_;
};

[[noreturn]] void FailUsage(std::string message);
// "<action> '<file>': <the system's reason for error>", for example
// "cannot read 'words.txt': Input/output error"; the name quoted as Quoted quotes it.
[[noreturn]] void FailOnFile(std::string_view action, std::string_view file, int error);

// A name or an argument as a message shows it: in single quotes, with every byte a terminal
// would act on escaped, so that a message stays one line, whatever the name holds.
using text::Quoted;
// "cannot write standard output: <the system's reason>".
[[noreturn]] void FailOnStandardOutput(int error);

}  // namespace morvak
