#include "telemetry/track_message.h"

std::wstring TrackMessageObject(const std::wstring& text) {
  static const std::wstring kEvent = L",\"event\"";
  static const std::wstring kTime = L"\",\"time\":\"";
  static const std::wstring kData = L"\",\"data\":\"";
  // The pid value starts at the 8th character, after {"pid":
  constexpr size_t kPidStart = 7;
  if (text.size() > kMaxTrackMessageLength) return L"";
  const size_t event = text.find(kEvent);
  if (event == std::wstring::npos || event < kPidStart) return L"";
  // Each marker is looked for after the previous one, so that the pieces
  // between them never have a negative length whatever the sender wrote.
  const size_t time = text.find(kTime, event + kEvent.size());
  if (time == std::wstring::npos) return L"";
  const size_t data = text.find(kData, time + kTime.size());
  if (data == std::wstring::npos) return L"";
  const size_t eventValue = event + kEvent.size();
  const size_t timeValue = time + kTime.size();
  return L"{" + text.substr(kPidStart, event - kPidStart) + text.substr(eventValue, time - eventValue) + L"," +
         text.substr(timeValue, data - timeValue) + L"," + text.substr(data + kData.size());
}
