#include "sort/sort_step.h"

#include <cerrno>

#include "platform/child_process.h"

namespace talverin {

std::size_t SortCommandLineLength(std::string_view unsorted_name, std::string_view sorted_name) {
  return kSortCommand.size() + 1 + unsorted_name.size() + 1 + sorted_name.size();
}

void SortStep(const std::string& unsorted_name, const std::string& sorted_name, CallSite site) {
  if (SortCommandLineLength(unsorted_name, sorted_name) > kMaxSortCommandLine) {
    Fail(ErrorNumber::kIllegalFunctionCall, site);
  }
  const std::optional<std::string> program = platform::FindProgram(std::string(kSortCommand));
  if (!program) Fail(ErrorNumber::kIllegalFunctionCall, site);
  const platform::SystemError error = platform::RunAndWait(*program, {unsorted_name, sorted_name});
  if (error == ENOMEM) Fail(ErrorNumber::kOutOfMemory, site);
  if (error != 0) Fail(ErrorNumber::kIllegalFunctionCall, site);
}

}  // namespace talverin
