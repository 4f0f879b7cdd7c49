#include "telemetry/json_text.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/system_info.h"

namespace kiv_analytics {

std::string JsonLocalDateTime(int64_t unixSeconds, int milliseconds) {
  using namespace std::chrono;
  const int64_t local = unixSeconds - int64_t{platform::GetTimeZoneBiasMinutes()} * 60;
  const sys_seconds moment{seconds{local}};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss<seconds> clock{moment - day};
  char text[64];
  std::snprintf(text, sizeof(text), "\"%04d-%02u-%02u %02d:%02d:%02d.%03d\"", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), milliseconds);
  return text;
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  const int length = std::snprintf(text, sizeof(text), "%g", value);
  // printf writes the C locale's decimal point, which is not "." in every
  // locale (and platform/codepage.h sets the user's for a moment): whatever
  // is neither a digit, a sign nor the exponent's "e" is that point. (Not
  // std::ostringstream: streams bring the whole C++ locale library into
  // kiv.exe.)
  std::string json;
  bool inPoint = false;
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    const bool numeral = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e';
    if (numeral) json += c;
    else if (!inPoint) json += '.';
    inPoint = !numeral;
  }
  return json;
}

}  // namespace kiv_analytics
