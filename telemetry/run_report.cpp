/*
 * Builds the run-statistics report: GatherReportMachine reads the machine's facts at sending time,
 * ReportRecords turns a snapshot into one record or one per task, and BuildReport writes one flat
 * JSON object of string members for a record. Members go through AddMember, which keeps the first
 * value for a key. Keys added before the loop over stored values therefore win over stored ones,
 * and stored values win over keys added after that loop. Every number is written as an unsigned
 * 32-bit decimal through Unsigned32Text.
 */
#include "telemetry/run_report.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/system_info.h"
#include "system/folders.h"
#include "system/os_info.h"
#include "system/text_convert.h"
#include "system/version.h"

namespace {

// Bound used by JoinBounded: joining stops once the text is longer than this.
constexpr size_t kMaxJoinedLength = 2000;

// The value of a key as the integer it was written from (0 when missing).
int StoredInt(const std::map<std::string, std::string>& values, const std::string& key) {
  // The stored text is parsed as unsigned and cut to 32 bits before becoming int, so "4294967295"
  // gives -1; text that is not a number gives 0.
  auto it = values.find(key);
  if (it == values.end()) return 0;
  return static_cast<int>(static_cast<uint32_t>(std::strtoull(it->second.c_str(), nullptr, 10)));
}

// Only the keys are joined, in the map's sorted order, and the counts are ignored: {"b":2,"a":1}
// gives "a,b"; an empty map gives "-".
std::string KeysJoined(const std::map<std::string, int>& counts) {
  std::string text;
  for (const auto& [key, count] : counts) text += (text.empty() ? "" : ",") + key;
  return text.empty() ? "-" : text;
}

// The format attribute lets the compiler check arguments against the printf format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // vsnprintf writes at most 127 characters plus the terminator into this buffer.
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

struct BindLists {
  std::string tasks, downFail, installFail, downTime, installTime;
};

// Entries are separated by ";", e.g. "1,0" then "2,1" gives "1,0;2,1".
void Append(std::string* list, const std::string& entry) { *list += (list->empty() ? "" : ";") + entry; }

// Fills the lists only outside fork mode, one entry per task in ascending id order: task 3 with
// flag 1 and download times 10 and 20 adds "3,1" to tasks and "3:10,20" to downTime. Only the two
// fail lists fall back to "-" when empty.
BindLists BindTaskLists(const RunStatsSnapshot& stats) {
  BindLists lists;
  if (!stats.forkMode) {
    for (const auto& [id, task] : stats.tasks) {
      Append(&lists.tasks, Format("%d,%d", id, task.forceFlag));
      Append(&lists.downTime, Format("%d:%d,%d", id, task.downStart, task.downEnd));
      Append(&lists.downFail, Format("%d,%d", id, task.downError));
      Append(&lists.installTime, Format("%d:%d,%d", id, task.installStart, task.installEnd));
      Append(&lists.installFail, Format("%d,%d", id, task.installError));
    }
  }
  if (lists.downFail.empty()) lists.downFail = "-";
  if (lists.installFail.empty()) lists.installFail = "-";
  return lists;
}

// Adds a string member unless the object already holds the key: the first
// value stays.
void AddMember(cJSON* object, const std::string& key, const std::string& value) {
  if (cJSON_GetObjectItemCaseSensitive(object, key.c_str()) != nullptr) return;
  cJSON_AddItemToObject(object, key.c_str(), cJSON_CreateString(value.c_str()));
}

}  // namespace

// Read at the moment of the call; its now is written as both kivend and kivclose.
ReportMachine GatherReportMachine() {
  ReportMachine m;
  m.ownVersion = WideToAnsi(GetSelfVersion());
  m.nameDigits = DigitsOf(WideToAnsi(GetSelfFileName()));
  m.winVersion = GetOsVersionString();
  m.wow64 = IsWow64();
  m.ieVersion = WideToAnsi(GetIeVersion());
  m.timeZoneBiasMinutes = platform::GetTimeZoneBiasMinutes();
  m.systemLcid = platform::GetSystemDefaultLocaleId();
  const platform::ScreenSize screen = platform::GetPrimaryScreenSize();
  m.screenWidth = screen.width;
  m.screenHeight = screen.height;
  m.now = platform::GetUnixTimeNow();
  return m;
}

// Keeps the low 32 bits: -1 gives "4294967295" and 2^32 + 5 gives "5".
std::string Unsigned32Text(int64_t value) { return std::to_string(static_cast<uint32_t>(value & 0xFFFFFFFF)); }

// The bias is minutes added to local time to reach UTC, so it is negated; lround rounds halves
// away from zero: bias 210 is -3.5 hours, which gives -4.
int TimeZoneHours(int32_t biasMinutes) { return -static_cast<int>(std::lround(biasMinutes / 60.0)); }

std::string DownloadStateCode(int status, int code, bool crashed, const std::string& resumeDown) {
  // A resumedown value of exactly "2" gives "1000" whatever the status.
  if (resumeDown == "2") return "1000";
  switch (status) {
    case 0:
      return "1017";
    case 1:
      return crashed ? "1016" : "1015";
    case 2:
      // Status 2 puts the code in at least two digits: code 7 gives "1007"; a code of 100 or more
      // gives more digits.
      return "10" + Format("%02d", code);
    case 3:
      return "1000";
    default:
      return "1099";
  }
}

std::string InstallStateCode(int status, int code) {
  switch (status) {
    case 3:
      return "2000";
    case 2:
      // A failed install maps code 5 to "2002" and code 1 to "2001"; any other code gives "2003".
      return code == 5 ? "2002" : code == 1 ? "2001" : "2003";
    case 1:
      return "2004";
    default:
      return "2005";
  }
}

std::string JoinBounded(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    if (!text.empty()) text += ",";
    text += entry;
    // The check comes after appending, so the entry that crosses the bound stays in the text.
    if (text.size() > kMaxJoinedLength) break;
  }
  return text;
}

std::string DigitsOf(const std::string& name) {
  std::string digits;
  for (char c : name)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

// Outside fork mode there is one record built from stored values, with an empty product id when
// none was stored. In fork mode there is one record per task in ascending id order, with status 3
// when the error is 0 and 2 otherwise, and the task's digests as serverXmlMd5.
std::vector<ReportRecord> ReportRecords(const RunStatsSnapshot& stats) {
  if (!stats.forkMode) {
    auto it = stats.values.find("product_id");
    return {{it == stats.values.end() ? "" : it->second, StoredInt(stats.values, "downstatus"),
             StoredInt(stats.values, "downcode"), StoredInt(stats.values, "installstatus"),
             StoredInt(stats.values, "installcode"), ""}};
  }
  std::vector<ReportRecord> records;
  for (const auto& [id, task] : stats.tasks) {
    records.push_back({std::to_string(id), task.downError == 0 ? 3 : 2, task.downError, task.installError == 0 ? 3 : 2,
                       task.installError, task.digests});
  }
  return records;
}

std::string BuildReport(const RunStatsSnapshot& stats, const ReportRecord& record, const ReportMachine& machine) {
  // The holder frees the whole cJSON tree when the function returns.
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> holder(cJSON_CreateObject(), cJSON_Delete);
  cJSON* o = holder.get();
  AddMember(o, "product_id", record.productId);
  AddMember(o, "kivver", "204");
  AddMember(o, "kivversion", machine.ownVersion);
  AddMember(o, "kivnamepid", stats.forkMode ? record.productId : machine.nameDigits);
  // Stored values come after the four fixed keys above, so they cannot replace those, but they do
  // win over every key added below.
  for (const auto& [key, value] : stats.values) AddMember(o, key, value);
  AddMember(o, "winver", machine.winVersion);
  AddMember(o, "winbits", machine.wow64 ? "64" : "32");
  AddMember(o, "iever", machine.ieVersion);
  AddMember(o, "kivstart", Unsigned32Text(stats.startTime));
  AddMember(o, "kivend", Unsigned32Text(machine.now));
  // resumedown is passed as empty text when it was never stored.
  auto resume = stats.values.find("resumedown");
  AddMember(o, "downstate",
            DownloadStateCode(record.downStatus, record.downCode, stats.crash.crashed,
                              resume == stats.values.end() ? "" : resume->second));
  AddMember(o, "installstate", InstallStateCode(record.installStatus, record.installCode));
  AddMember(o, "cdniplist", KeysJoined(stats.hosts));
  AddMember(o, "cdnurllist", KeysJoined(stats.urls));
  const BindLists lists = BindTaskLists(stats);
  AddMember(o, "bindtasks", lists.tasks);
  AddMember(o, "binddownfail", lists.downFail);
  AddMember(o, "bindinstallfail", lists.installFail);
  AddMember(o, "binddowntime", lists.downTime);
  AddMember(o, "bindinstalltime", lists.installTime);
  AddMember(o, "crash", stats.crash.crashed ? "1" : "0");
  AddMember(o, "crashcode", Unsigned32Text(stats.crash.exceptionCode));
  AddMember(o, "crashattr", Format("0x%08X", stats.crash.exceptionAddress));
  AddMember(o, "crashoffset", Unsigned32Text(stats.crash.offset));
  AddMember(o, "crashfilename", WideToAnsi(stats.crash.moduleFile));
  AddMember(o, "crashsection", WideToAnsi(stats.crash.sectionName));
  AddMember(o, "timezone", Unsigned32Text(TimeZoneHours(machine.timeZoneBiasMinutes)));
  AddMember(o, "syslcid", Unsigned32Text(machine.systemLcid));
  AddMember(o, "srceensize", Unsigned32Text(machine.screenWidth) + "*" + Unsigned32Text(machine.screenHeight));
  AddMember(o, "kivclose", Unsigned32Text(machine.now));
  AddMember(o, "remark1", JoinBounded(stats.eventPairs));
  AddMember(o, "remark2", JoinBounded(stats.trackMessages));
  AddMember(o, "remark3", "");
  AddMember(o, "kivtrackid", WideToAnsi(stats.trackId));
  // cJSON_PrintUnformatted can return null, which yields an empty report; the printed buffer is
  // released with cJSON_free.
  char* printed = cJSON_PrintUnformatted(o);
  std::string json = printed ? printed : "";
  cJSON_free(printed);
  return json;
}
