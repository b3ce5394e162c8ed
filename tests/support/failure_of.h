// For in-process tests of code that ends the run: the error number an action fails with,
// every file it left open closed afterwards, as the entry point would.
#pragma once

#include <gtest/gtest.h>

#include <functional>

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

}  // namespace talverin::tests
