#include "telemetry/json_text.h"

#include <chrono>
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

}  // namespace kiv_analytics
