/*
 * Gives a system error its program error number in two steps: a switch picks out the errors with a
 * meaning of their own for the operation at hand, and one that leaves the switch by a break gets
 * the operation's fallback. The same errno can therefore give different numbers for an open and
 * for a read or write. Nothing is kept between calls.
 */
#include "talverin/files/errno_mapping.h"

#include <cerrno>

namespace talverin {
namespace {

ErrorNumber Fallback(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpenForReading: return ErrorNumber::kFileNotFound;
    case FileOperation::kOpenForWriting: return ErrorNumber::kTooManyFiles;
    case FileOperation::kRead:
    case FileOperation::kWriteOrClose: return ErrorNumber::kPathFileAccessError;
  }
  return ErrorNumber::kPathFileAccessError;
}

bool IsOpen(FileOperation operation) {
  return operation == FileOperation::kOpenForReading || operation == FileOperation::kOpenForWriting;
}

}  // namespace

ErrorNumber ErrorNumberFor(FileOperation operation, int error, bool directory_part_missing) {
  // False for kOpenForWriting, so a case that covers both, such as EROFS, has to test for that
  // open as well.
  const bool writing = operation == FileOperation::kWriteOrClose;
  switch (error) {
    case ENOENT:
      if (!IsOpen(operation)) break;
      return directory_part_missing ? ErrorNumber::kPathNotFound : ErrorNumber::kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      if (IsOpen(operation)) return ErrorNumber::kPathNotFound;
      break;
    case EMFILE:
    case ENFILE:
      if (IsOpen(operation)) return ErrorNumber::kTooManyFiles;
      break;
    case ENOSPC:
    case EDQUOT:
      // ENOSPC or EDQUOT met while opening for writing gives kTooManyFiles, met by a write or
      // close kDiskFull; a read or an open for reading gets its fallback.
      if (operation == FileOperation::kOpenForWriting) return ErrorNumber::kTooManyFiles;
      if (writing) return ErrorNumber::kDiskFull;
      break;
    case EFBIG:
      if (writing) return ErrorNumber::kDiskFull;
      break;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ErrorNumber::kPathFileAccessError;
    case EROFS:
      if (operation == FileOperation::kOpenForWriting || writing) return ErrorNumber::kPermissionDenied;
      break;
    case EAGAIN:
    case ETXTBSY:
      return ErrorNumber::kPermissionDenied;
    case ENAMETOOLONG:
      if (IsOpen(operation)) return ErrorNumber::kBadFileName;
      break;
    case ENXIO:
    case ENODEV:
      if (IsOpen(operation)) return ErrorNumber::kDeviceUnavailable;
      break;
    case ENOMEDIUM:
      return ErrorNumber::kDiskNotReady;
    case EMEDIUMTYPE:
      return ErrorNumber::kDiskMediaError;
    case EIO:
      return writing ? ErrorNumber::kDeviceFault : ErrorNumber::kDeviceIoError;
    default:
      break;
  }
  return Fallback(operation);
}

}  // namespace talverin
