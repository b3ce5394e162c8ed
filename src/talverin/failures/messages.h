// The failure message table: the text of each error number, exactly as the report shows it.
#pragma once

#include <string_view>

#include "talverin/failures/error_number.h"

namespace talverin {

std::string_view MessageText(ErrorNumber number);

}  // namespace talverin
