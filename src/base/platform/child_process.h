// Starting a program as a child process with the caller's environment, directory and
// standard handles, finding it along PATH or beside the running executable, and waiting
// for it to end, telling a child that exited with status 0 from one that failed or was killed,
// and how it ended. On request the child's standard error is passed on to the caller's through
// a pipe, byte for byte, and its last line kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/platform/posix_file.h"

namespace platform {

// The path of `program` in the first PATH directory that holds it as an executable file,
// else in the directory of the running executable; nothing when neither has it.
std::optional<std::string> FindProgram(const std::string& program);

struct ChildEnd {
  SystemError start_error = 0;  // the errno of a failed start; 0 when the program ran
  bool succeeded = false;       // it ran and exited with status 0
  int exit_status = -1;         // the status it exited with; -1 when killed or not known
  int signal = 0;               // the signal that ended it, if one did
  std::string last_error_line;  // with its errors passed on: the last line it wrote there
};

enum class ChildErrors {
  kShared,          // the child writes to the caller's standard error itself
  kPassedOnKeepingTheLastLine,
};

// Starts the program with these arguments (after its name) and waits until it has ended.
ChildEnd RunAndWait(const std::string& path, const std::vector<std::string>& arguments,
                    ChildErrors errors = ChildErrors::kShared);

}  // namespace platform
