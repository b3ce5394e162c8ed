/*
 * Runs the checks on a name in a fixed order, and the first that fails decides the error reported.
 * A leading drive is set aside first and refused last, so "C:a*" is reported for its wildcard, not
 * its drive.
 */
#include "talverin/files/name_check.h"

#include "base/text/shown_text.h"

namespace talverin {
namespace {

constexpr std::size_t kMaxNameLength = 4095;
constexpr std::size_t kMaxComponentLength = 255;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool StartsWithDrive(std::string_view name) {
  return name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':';
}

// Takes an unsigned char so that bytes from 0x80 up, as in UTF-8 names, pass; as negative chars
// they would count as below 0x20.
bool IsForbidden(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"': case '+': case ',': case ':': case ';': case '<':
    case '=': case '>': case '[': case ']': case '|':
      return true;
    default:
      return false;
  }
}

bool BreaksLinuxLimits(std::string_view name) {
  if (name.size() > kMaxNameLength) return true;
  std::size_t component = 0;
  for (const char c : name) {
    // A slash restarts the count: "ab/c" runs 1, 2, 0, 1. A part of 255 bytes passes, one of 256
    // does not.
    component = c == '/' ? 0 : component + 1;
    if (component > kMaxComponentLength) return true;
  }
  return false;
}

}  // namespace

void CheckName(std::string_view name, Operation operation) {
  if (name.empty()) Fail(ErrorNumber::kBadFileNameOrNumber, operation, "no file named");
  const bool drive = StartsWithDrive(name);
  // The drive's own colon is a forbidden byte, so it must be cut off before the scan; "C::x" still
  // fails there.
  const std::string_view rest = drive ? name.substr(2) : name;
  for (const char c : rest) {
    if (IsForbidden(static_cast<unsigned char>(c))) {
      Fail(ErrorNumber::kBadFileName, operation, "the name " + text::Quoted(name) + " holds a byte no file name may hold");
    }
  }
  const std::size_t slash = rest.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  if (last.find_first_of("*?") != std::string_view::npos) {
    Fail(ErrorNumber::kBadFileName, operation, "the name " + text::Quoted(name) + " holds a wildcard in its last part");
  }
  if (BreaksLinuxLimits(rest)) {
    Fail(ErrorNumber::kBadFileName, operation,
         "the name " + text::Quoted(name) + " is longer than Linux allows (" + text::Grouped(kMaxComponentLength) +
             " bytes a part, " + text::Grouped(kMaxNameLength) + " in all)");
  }
  if (drive) {
    Fail(ErrorNumber::kDeviceUnavailable, operation, "the name " + text::Quoted(name) + " names a drive, and Linux has none");
  }
}

}  // namespace talverin
