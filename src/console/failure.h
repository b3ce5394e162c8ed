// The one failure type of the word-list builder. It is thrown where an operation fails,
// carrying the error number and the call site of the failing operation, and caught once,
// at the entry point, which writes the failure report. Nothing else prints or recovers.
#pragma once

#include <cstdint>
#include <source_location>

#include "console/error_number.h"

namespace talverin {

// Where a failing operation was called from. Operations that can fail take one as a
// defaulted last argument, so the site is the caller's line.
using CallSite = std::source_location;

class Failure {
 public:
  Failure(ErrorNumber number, CallSite site) : number_(number), site_(site) {}

  ErrorNumber number() const { return number_; }
  const CallSite& site() const { return site_; }

 private:
  ErrorNumber number_;
  CallSite site_;
};

[[noreturn]] inline void Fail(ErrorNumber number, CallSite site) { throw Failure(number, site); }

}  // namespace talverin
