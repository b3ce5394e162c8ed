/*
 * Assembles the failure report as one string from the message, module name and address, with a
 * line end before and after.
 */
#include "talverin/failures/failure_report.h"

#include <cstdio>

#include "base/lines/line_ends.h"
#include "talverin/failures/messages.h"

namespace talverin {
namespace {

constexpr std::string_view kModuleName = "TALVERIN";
constexpr std::uint16_t kCodeBase = 0x0C5E;

std::string FourHexDigits(std::uint16_t value) {
  // Four digits and the terminating null; a 16-bit value never needs more.
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value));
  return digits;
}

}  // namespace

// An operation numbered 0x0150 gives 0C5E:0150, zero padding keeping both halves four digits wide.
std::string AddressText(Operation operation) {
  return FourHexDigits(kCodeBase) + ":" + FourHexDigits(AddressOf(operation));
}

std::string FailureReportText(const Failure& failure) {
  std::string text;
  for (const std::string_view part : {lines::kLineEnd, MessageText(failure.number()), std::string_view(" in module "),
                                       kModuleName, std::string_view(" at address ")}) {
    text.append(part);
  }
  text.append(AddressText(failure.operation())).append(lines::kLineEnd);
  return text;
}

}  // namespace talverin
