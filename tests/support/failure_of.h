// For in-process tests of code that ends the run: the error number an action fails with, or
// the whole failure, every file it left open closed afterwards, as the entry point would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "talverin/failures/failure.h"
#include "talverin/files/text_line_file.h"

namespace talverin::tests {

inline ErrorNumber FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    TextLineFile::CloseAll();
    return failure.number();
  }
  TextLineFile::CloseAll();
  ADD_FAILURE() << "the action did not fail";
  return ErrorNumber::kDeviceFault;
}

// What a failure says: its error number, the operation and the explanation.
struct FailureSaid {
  ErrorNumber number{};
  Operation operation{};
  std::string explanation;
  bool operator==(const FailureSaid&) const = default;
};

inline FailureSaid FailureSaidBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    TextLineFile::CloseAll();
    return {failure.number(), failure.operation(), failure.explanation()};
  }
  TextLineFile::CloseAll();
  ADD_FAILURE() << "the action did not fail";
  return {};
}

}  // namespace talverin::tests
