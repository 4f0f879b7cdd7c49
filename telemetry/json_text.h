#pragma once
// The JSON forms of the record's scalar values (strings: system/json_string.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "system/json_string.h"

namespace kiv_analytics {

// "\"YYYY-MM-DD hh:mm:ss.mmm\"" of a moment given in seconds since 1970 (UTC)
// and milliseconds, shown in the machine's local standard time (the time
// zone's bias; daylight saving is not applied).
std::string JsonLocalDateTime(int64_t unixSeconds, int milliseconds);

// A number with up to 6 significant digits (printf's %g) and "." for its
// decimal point in every locale; "null" for infinities and NaN, which JSON
// has no form for.
std::string JsonNumber(double value);

}  // namespace kiv_analytics
