// The text of the failure report: CR LF, the message, " in module TALVERIN at address ",
// the place of the failing operation as XXXX:XXXX, CR LF. The place is a fixed first number
// and a second one derived from the failing call's source position, so each failing operation
// has its own pair and the same one on every run.
#pragma once

#include <string>

#include "talverin/failures/failure.h"

namespace talverin {

std::string FailureReportText(const Failure& failure);

}  // namespace talverin
