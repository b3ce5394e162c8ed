// The checks every file name passes before the file system is asked anything: an empty
// name, forbidden bytes, wildcards in the last component, names longer than Linux allows,
// and drive letters, which Linux does not have.
#pragma once

#include <string_view>

#include "talverin/failures/failure.h"

namespace talverin {

// Ends the run with "Bad file name or number", "Bad file name" or "Device unavailable"
// when the name cannot name a file.
void CheckName(std::string_view name, Operation operation);

}  // namespace talverin
