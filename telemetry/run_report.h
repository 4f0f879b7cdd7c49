#pragma once
// The run-statistics report: one JSON object of string members per reported
// product, built from a snapshot of the store and the machine's facts.
#include <cstdint>
#include <string>
#include <vector>

#include "telemetry/run_stats.h"

// The machine and process facts a report carries, gathered at sending time.
struct ReportMachine {
  std::string ownVersion;  // of the running executable
  std::string nameDigits;  // the digits of its file name, in order
  std::string winVersion;
  bool wow64 = false;
  std::string ieVersion;
  int32_t timeZoneBiasMinutes = 0;
  uint32_t systemLcid = 0;
  int screenWidth = 0, screenHeight = 0;
  int64_t now = 0;
};
ReportMachine GatherReportMachine();

// One reported product and its results.
struct ReportRecord {
  std::string productId;
  int downStatus = 0, downCode = 0, installStatus = 0, installCode = 0;
  std::string serverXmlMd5;  // fork mode: the task's digest list
};

// Every number of the report is written as an unsigned 32-bit decimal.
std::string Unsigned32Text(int64_t value);
// Hours east of UTC from the bias in minutes, rounded half away from zero.
int TimeZoneHours(int32_t biasMinutes);
// "10" + two digits from the download status and code.
std::string DownloadStateCode(int status, int code, bool crashed, const std::string& resumeDown);
// "20" + two digits from the install status and code.
std::string InstallStateCode(int status, int code);
// Joined by ","; stops after the first entry that takes the text past 2000
// characters (that entry is still included).
std::string JoinBounded(const std::vector<std::string>& entries);
// The digits of a file name, in order ("setup_8998.exe" gives "8998").
std::string DigitsOf(const std::string& name);

// The records a snapshot reports: one outside fork mode, one per dependent
// task in fork mode.
std::vector<ReportRecord> ReportRecords(const RunStatsSnapshot& stats);
// The report document of one record, serialised without whitespace.
std::string BuildReport(const RunStatsSnapshot& stats, const ReportRecord& record, const ReportMachine& machine);
