// The exit statuses of the word-list builder, each defined once: main returns one of them.
#pragma once

namespace talverin {

enum ExitStatus : int {
  kExitComplete = 0,   // the run went to its end
  kExitFailure = 255,  // a failure ended it, after its report
};

}  // namespace talverin
