#pragma once
// The process-wide run-statistics store: a flat record of how the run went,
// written by every subsystem under fixed keys and reported when the run ends.
// Every writer may be called from any thread. Three locks: the statistics
// lock (values, messages, pairs, crash, texts, and a whole report send), the
// task-record lock and the CDN lock; a send takes them in that order.
//
// The crash handler runs on a faulting thread that may hold any of them: it
// uses the Try... operations, which skip their step instead of waiting.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "telemetry/crash_info.h"

// Results per dependent-product task; zero when unset.
struct BindTaskStat {
  int forceFlag = 0;
  int downStart = 0, downEnd = 0, downError = 0;
  int installStart = 0, installEnd = 0, installError = 0;
  // The item's non-empty digests joined by "," (ANSI code page).
  std::string digests;
  bool operator==(const BindTaskStat&) const = default;
};

// Everything a report is built from, copied under the locks.
struct RunStatsSnapshot {
  std::map<std::string, std::string> values;
  std::map<int, BindTaskStat> tasks;
  std::map<std::string, int> hosts, urls;
  std::vector<std::string> trackMessages;  // ANSI code page
  std::vector<std::string> eventPairs;
  CrashInfo crash;
  int64_t startTime = 0;
  std::wstring platformBase, trackId;
  bool forkMode = false;
};

class RunStats {
 public:
  RunStats();  // the start time is taken now

  // The value converted to the ANSI code page.
  void SetText(const std::string& key, const std::wstring& value);
  // Written as an unsigned 32-bit decimal: -1 is stored as 4294967295.
  void SetInt(const std::string& key, int value);
  // Only the low 32 bits, as unsigned decimal.
  void SetInt64(const std::string& key, int64_t value);
  // The stored text, or empty when the key was never written.
  std::string Get(const std::string& key) const;

  void SetTaskFlag(int taskId, int forceFlag);
  // Stored converted to the ANSI code page.
  void SetTaskDigests(int taskId, const std::wstring& digests);
  void SetTaskDownloadError(int taskId, int code);
  void SetTaskInstallError(int taskId, int code);
  // Download and install start and end (Unix seconds) of a dependent task.
  void SetTaskTimes(int taskId, int downStart, int downEnd, int installStart, int installEnd);
  BindTaskStat TaskRecord(int taskId) const;

  // Every address a range transfer used and every URL given to the engine.
  void CountHost(const std::string& host);
  void CountUrl(const std::string& url);

  // A message from another process; dropped (and logged) when it is not a
  // track message or 100 are already kept.
  void AddTrackMessage(const std::wstring& text);
  // {"key":"value"} when quoted, else {"key":value}; kept once.
  void AddJsonPair(const std::string& key, const std::string& value, bool quoted);

  void SetCrashInfo(const CrashInfo& crash);
  CrashInfo Crash() const;
  // For the crash handler: false (nothing written) when the lock is taken.
  bool TrySetCrashInfo(const CrashInfo& crash);
  bool TrySetInt(const std::string& key, int value);

  // Base URL of the platform service that receives the report; "/" is added
  // when missing. Until set, the deployment's default.
  void SetPlatformBase(const std::wstring& baseUrl);
  std::wstring PlatformBase() const;
  void SetTrackId(const std::wstring& id);
  std::wstring TrackId() const;
  // The installer package's log file.
  void SetPackageLogPath(const std::wstring& path);
  std::wstring PackageLogPath() const;

  // Set once the user started the installation, a download resumed, or in
  // fork mode: only then is a report sent.
  void EnableReport() { reportEnabled_ = true; }
  bool ReportEnabled() const { return reportEnabled_; }
  void SetForkMode(bool fork) { forkMode_ = fork; }
  bool ForkMode() const { return forkMode_; }
  int64_t StartTime() const { return startTime_; }

  // Builds, posts and copies the report (see run_report.h). False when
  // nothing was sent: the report is not enabled or has no client sign, or
  // (`tryOnly`) one of the locks is taken.
  bool Send(bool tryOnly);

 private:
  // Callers hold lock_.
  RunStatsSnapshot SnapshotLocked() const;
  bool SendLocked(bool tryOnly);

  mutable std::mutex lock_;
  std::map<std::string, std::string> values_;
  std::vector<std::wstring> trackMessages_;
  std::vector<std::string> eventPairs_;
  CrashInfo crash_;
  std::wstring platformBase_, trackId_, packageLogPath_;

  mutable std::mutex taskLock_;
  std::map<int, BindTaskStat> tasks_;

  mutable std::mutex cdnLock_;
  std::map<std::string, int> hosts_, urls_;

  const int64_t startTime_;
  std::atomic<bool> reportEnabled_{false};
  std::atomic<bool> forkMode_{false};
};

RunStats& TheRunStats();

// The report of the run, from the window at close: TheRunStats().Send(false).
bool SendRunStatistics();
// The same from the crash handler: skipped when a lock is taken.
bool TrySendRunStatistics();
