// The text of the failure report: CR LF, the message, " in module TALVERIN at address ",
// the place of the failing operation as XXXX:XXXX, CR LF. The place is a fixed first number
// and a second one derived from the failing call's source position, so each failing operation
// has its own pair and the same one on every run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "talverin/failures/failure.h"

namespace talverin {

inline constexpr std::string_view kModuleName = "TALVERIN";
inline constexpr std::uint16_t kCodeBase = 0x0C5E;

struct ReportAddress {
  std::uint16_t base;
  std::uint16_t offset;
};

ReportAddress AddressOf(const CallSite& site);
std::string FailureReportText(const Failure& failure);

}  // namespace talverin
