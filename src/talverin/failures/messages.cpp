/*
 * Maps each error number to its fixed message through a switch, with a fallback text for values
 * that match no case. The returned views refer to string literals, so they stay valid for the
 * whole run.
 */
#include "talverin/failures/messages.h"

namespace talverin {
namespace {

// The text for a number outside the table.
constexpr std::string_view kUnprintableError = "Unprintable error";

}  // namespace

std::string_view MessageText(ErrorNumber number) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // number added without a text.
  switch (number) {
    case ErrorNumber::kIllegalFunctionCall: return "Illegal function call";
    case ErrorNumber::kOutOfMemory: return "Out of memory";
    case ErrorNumber::kOutOfStringSpace: return "Out of string space";
    case ErrorNumber::kDeviceFault: return "Device fault";
    case ErrorNumber::kBadFileNameOrNumber: return "Bad file name or number";
    case ErrorNumber::kFileNotFound: return "File not found";
    case ErrorNumber::kFileAlreadyOpen: return "File already open";
    case ErrorNumber::kDeviceIoError: return "Device I/O error";
    case ErrorNumber::kDiskFull: return "Disk full";
    case ErrorNumber::kInputPastEndOfFile: return "Input past end of file";
    case ErrorNumber::kBadFileName: return "Bad file name";
    case ErrorNumber::kTooManyFiles: return "Too many files";
    case ErrorNumber::kDeviceUnavailable: return "Device unavailable";
    case ErrorNumber::kPermissionDenied: return "Permission denied";
    case ErrorNumber::kDiskNotReady: return "Disk not ready";
    case ErrorNumber::kDiskMediaError: return "Disk-media error";
    case ErrorNumber::kPathFileAccessError: return "Path/File access error";
    case ErrorNumber::kPathNotFound: return "Path not found";
  }
  // Reached by a value that has no enumerator, for instance 6 cast to ErrorNumber.
  return kUnprintableError;
}

}  // namespace talverin
