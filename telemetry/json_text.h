#pragma once
// The JSON forms of the record's scalar values.
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv_analytics {

// The text in quotation marks. Backspace, tab, line feed, form feed, carriage
// return, quotation mark and backslash get their short escapes; the other
// control bytes become "\u00XX" so the output always parses; every byte of
// 0x80 and above is copied unchanged (the texts are UTF-8 already).
std::string JsonString(std::string_view text);

// "\"YYYY-MM-DD hh:mm:ss.mmm\"" of a moment given in seconds since 1970 (UTC)
// and milliseconds, shown in the machine's local standard time (the time
// zone's bias; daylight saving is not applied).
std::string JsonLocalDateTime(int64_t unixSeconds, int milliseconds);

}  // namespace kiv_analytics
