// Turns the system's errno values into the program's error numbers, per kind of file
// operation. This is the only place where errno meets the failure message table.
#pragma once

#include "talverin/failures/error_number.h"

namespace talverin {

enum class FileOperation {
  kOpenForReading,
  kOpenForWriting,
  kRead,
  kWriteOrClose,
};

// `directory_part_missing` tells an ENOENT of a directory in the name (Path not found)
// from one of the last component (File not found).
ErrorNumber ErrorNumberFor(FileOperation operation, int error, bool directory_part_missing = false);

}  // namespace talverin
