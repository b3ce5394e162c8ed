// The key wait that ends a failure report when both standard handles are the terminal:
// CR LF, the prompt, a short pause, typed keys discarded, one key read without echo, keys
// discarded again, CR LF. With either handle redirected nothing is written and nothing waited
// for. The terminal's mode is set back afterwards, also when the key was Ctrl-C.
#pragma once

#include <chrono>
#include <string_view>

#include "talverin/console/console.h"

namespace talverin {

inline constexpr std::string_view kKeyPrompt = "Hit any key to return to system";
// Long enough that a key held down as the report appears is not taken as the answer.
inline constexpr std::chrono::milliseconds kPauseBeforeKey{500};

void WaitForKey(Console& console);

}  // namespace talverin
