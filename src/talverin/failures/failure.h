// The one failure type of the word-list builder. It is thrown where an operation fails,
// carrying the error number, the failing operation (operation.h) and, made there, an
// explanation of the cause for a user who asks for one (the file, the system's error text);
// it is caught once, at the entry point, which writes the failure report and, when asked, the
// explanation. Nothing else prints or recovers.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "talverin/failures/error_number.h"
#include "talverin/failures/operation.h"

namespace talverin {

class Failure {
 public:
  Failure(ErrorNumber number, Operation operation, std::string explanation = {})
      : number_(number), operation_(operation), explanation_(std::move(explanation)) {}

  ErrorNumber number() const { return number_; }
  Operation operation() const { return operation_; }
  // What lay behind the failure, e.g. "cannot create /home/a/BOOK.uw: Permission denied";
  // empty when the message says it all.
  const std::string& explanation() const { return explanation_; }
  // Adds what a caller knows of the cause, e.g. how a command before it ended.
  void AddToExplanation(std::string_view more) { explanation_ += more; }

 private:
  ErrorNumber number_;
  Operation operation_;
  std::string explanation_;
};

// The explanation is made only on the failing path, in the call.
[[noreturn]] inline void Fail(ErrorNumber number, Operation operation, std::string explanation = {}) {
  throw Failure(number, operation, std::move(explanation));
}

}  // namespace talverin
