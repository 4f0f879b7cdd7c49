#pragma once
// Reads a collector form body back: URL decoding, Base64 decoding and
// gunzip, the way the collector undoes what the client did, and the events
// of the batches. Test support only; every step reports failure instead of
// guessing.
#include <cjson/cJSON.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "system/base64.h"
#include "telemetry/analytics_events.h"

namespace kiv_analytics::testing {

inline std::optional<std::string> UrlDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i] == '+' ? ' ' : text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex(text[i + 1]);
    const int low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

inline std::optional<std::string> Gunzip(std::string_view data) {
  z_stream stream{};
  if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  int result = Z_OK;
  char piece[16384];
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(piece);
    stream.avail_out = sizeof(piece);
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(piece, sizeof(piece) - stream.avail_out);
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // input ended early
  }
  const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!complete) return std::nullopt;
  return out;
}

// The batch's JSON text from a form body "data_list=<value>&gzip=1".
inline std::optional<std::string> DecodeCollectorForm(std::string_view form) {
  constexpr std::string_view kPrefix = "data_list=";
  constexpr std::string_view kSuffix = "&gzip=1";
  if (form.size() < kPrefix.size() + kSuffix.size() || form.substr(0, kPrefix.size()) != kPrefix ||
      form.substr(form.size() - kSuffix.size()) != kSuffix) {
    return std::nullopt;
  }
  auto base64 = UrlDecode(form.substr(kPrefix.size(), form.size() - kPrefix.size() - kSuffix.size()));
  if (!base64) return std::nullopt;
  auto compressed = Base64Decode(*base64);
  if (!compressed) return std::nullopt;
  return Gunzip(*compressed);
}

// Members of a JSON object by name: strings as their text, others as JSON.
inline std::map<std::string, std::string> JsonMembers(const cJSON* object) {
  std::map<std::string, std::string> members;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, object) {
    if (cJSON_IsString(item)) {
      members[item->string] = item->valuestring;
    } else {
      char* text = cJSON_PrintUnformatted(item);
      members[item->string] = text;
      cJSON_free(text);
    }
  }
  return members;
}

// One event as the collector received it: its name and every property's
// JSON text.
struct CollectedEvent {
  std::string name;
  std::map<std::string, std::string> properties;
};

// The events of the collector's form bodies, in order; a body that does not
// decode adds none.
inline std::vector<CollectedEvent> CollectedEventsOf(const std::vector<std::string>& formBodies) {
  std::vector<CollectedEvent> events;
  for (const std::string& body : formBodies) {
    auto json = DecodeCollectorForm(body);
    if (!json) continue;
    cJSON* batch = cJSON_Parse(json->c_str());
    const cJSON* record = nullptr;
    cJSON_ArrayForEach(record, batch) {
      const char* name = cJSON_GetStringValue(cJSON_GetObjectItem(record, "event"));
      events.push_back({name ? name : "", JsonMembers(cJSON_GetObjectItem(record, "properties"))});
    }
    cJSON_Delete(batch);
  }
  return events;
}

// Raises `marker` on `queue` and waits up to 30 s until `received()` (the
// events the collector has so far) ends with it: nothing raised before it is
// still on its way then. The events before the marker; none when it never
// came.
template <class Received>
std::optional<std::vector<CollectedEvent>> CollectedUpTo(CAnalyticsEvents& queue, const std::string& marker,
                                                         Received received) {
  queue.Track(marker);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    std::vector<CollectedEvent> events = received();
    if (!events.empty() && events.back().name == marker) {
      events.pop_back();
      return events;
    }
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace kiv_analytics::testing
