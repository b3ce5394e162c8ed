// The one failure type of the word-list builder. It is thrown where an operation fails,
// carrying the error number, the call site of the failing operation and, made there, an
// explanation of the cause for a user who asks for one (the file, the system's error text);
// it is caught once, at the entry point, which writes the failure report and, when asked, the
// explanation. Nothing else prints or recovers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "talverin/failures/error_number.h"

namespace talverin {

// Where a failing operation was called from. Operations that can fail take one as a
// defaulted last argument, `CallSite::current()`, so the site is the caller's position.
#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
// clang 14 with the GNU standard library lacks std::source_location; the builtins it has
// name the caller's position just the same.
class CallSite {
 public:
  constexpr CallSite() = default;
  static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                    unsigned column = __builtin_COLUMN()) {
    return CallSite(file, line, column);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }
  constexpr unsigned column() const { return column_; }

 private:
  constexpr CallSite(const char* file, unsigned line, unsigned column) : file_(file), line_(line), column_(column) {}

  const char* file_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};
#endif

class Failure {
 public:
  Failure(ErrorNumber number, CallSite site, std::string explanation = {})
      : number_(number), site_(site), explanation_(std::move(explanation)) {}

  ErrorNumber number() const { return number_; }
  const CallSite& site() const { return site_; }
  // What lay behind the failure, e.g. "cannot create /home/a/BOOK.uw: Permission denied";
  // empty when the message says it all.
  const std::string& explanation() const { return explanation_; }

 private:
  ErrorNumber number_;
  CallSite site_;
  std::string explanation_;
};

// The explanation is made only on the failing path, in the call.
[[noreturn]] inline void Fail(ErrorNumber number, CallSite site, std::string explanation = {}) {
  throw Failure(number, site, std::move(explanation));
}

}  // namespace talverin
