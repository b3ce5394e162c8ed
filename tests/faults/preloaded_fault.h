// The environment that preloads the fault library (inject/fault_injection.cpp) into a program
// under test, so that one C library call fails with a chosen errno, for the tests built with
// the library's path; and the programs to preload it into: the same code as the built
// programs, linked dynamically, as a statically linked program takes no preloaded library.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace talverin::tests {

inline std::string PreloadableTalverin() { return PRELOADABLE_TALVERIN; }
inline std::string PreloadableMorvak() { return PRELOADABLE_MORVAK; }

// `call` fails with `error` on the file whose path ends in `path_end`, once `after` bytes have
// passed; the sanitizer runtime is told that it need not come first.
inline std::vector<std::string> PreloadedFault(const std::string& call, int error, const std::string& path_end = "",
                                               unsigned long long after = 0) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {"LD_PRELOAD=" FAULT_INJECTION_LIBRARY,
          std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0",
          "TALVERIN_FAULT_CALL=" + call,
          "TALVERIN_FAULT_ERRNO=" + std::to_string(error),
          "TALVERIN_FAULT_PATH=" + path_end,
          "TALVERIN_FAULT_AFTER=" + std::to_string(after)};
}

}  // namespace talverin::tests
