#include "telemetry/json_text.h"

#include <chrono>
#include <cstdio>

#include "platform/system_info.h"

namespace kiv_analytics {

std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof(escape), "\\u%04X", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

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
