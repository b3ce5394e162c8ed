// The text of the failure report: CR LF, the message, " in module TALVERIN at address ",
// the place of the failing operation as XXXX:XXXX, CR LF. The place is a fixed first number
// and the failing operation's own number from the table of operation.h, so each failing
// operation has its own pair, the same on every run and in every build.
#pragma once

#include <string>

#include "talverin/failures/failure.h"

namespace talverin {

std::string FailureReportText(const Failure& failure);
// The address the report gives for a failure of `operation`: 0C5E:0110.
std::string AddressText(Operation operation);

}  // namespace talverin
