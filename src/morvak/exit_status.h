// The exit statuses of the sort command, each defined once: main returns one of them.
#pragma once

namespace morvak {

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitFailure = 1,  // a failure of the run: a file, the system, memory, a signal
  kExitUsage = 2,    // the command line was refused
};

}  // namespace morvak
