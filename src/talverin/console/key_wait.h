// The key wait that ends a failure report when both standard handles are the terminal:
// CR LF, the prompt, a short pause, typed keys discarded, one key read without echo, keys
// discarded again, CR LF. With either handle redirected nothing is written and nothing waited
// for. The terminal's mode is set back afterwards, also when the key was Ctrl-C.
#pragma once

#include "talverin/console/console.h"

namespace talverin {

void WaitForKey(Console& console);

}  // namespace talverin
