// Starting a program as a child process with the caller's environment, directory and
// standard handles, finding it along PATH or beside the running executable, and waiting
// for it to end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/posix_file.h"

namespace talverin::platform {

// The path of `program` in the first PATH directory that holds it as an executable file,
// else in the directory of the running executable; nothing when neither has it.
std::optional<std::string> FindProgram(const std::string& program);

// Starts the program with these arguments (after its name) and waits until it has ended.
// Returns 0 once it has ended, whatever its exit status, or the errno of a failed start.
SystemError RunAndWait(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace talverin::platform
