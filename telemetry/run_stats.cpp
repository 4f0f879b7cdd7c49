/*
 * Implements the process-wide statistics store. Each setter takes one of three mutexes: lock_ for
 * values, messages, pairs, crash data and texts, taskLock_ for task records and cdnLock_ for host
 * and URL counts. Send holds lock_ for the whole send, takes a snapshot, takes the other two locks
 * together only long enough to copy their maps, then posts one report per record and keeps a copy
 * of each in the temporary folder. The tryOnly path gives up instead of waiting at each lock, for
 * use by the crash handler.
 */
#include "telemetry/run_stats.h"

#include <algorithm>

#include "engine/http_request.h"
#include "platform/files.h"
#include "platform/system_info.h"
#include "system/folders.h"
#include "system/log.h"
#include "system/os_info.h"
#include "system/text_convert.h"
#include "telemetry/run_report.h"
#include "system/deployment.h"
#include "telemetry/track_message.h"

namespace {

// Cap on kept track messages.
constexpr size_t kMaxTrackMessages = 100;

// Keeps the copy of a report in the temporary folder; an existing copy of the
// same product and second stays as it is.
void WriteReportCopy(const std::string& productId, const std::string& json) {
  const std::wstring folder = GetTempFolder();
  if (folder.empty()) return;
  const std::wstring path = folder + L"KIV_" + AnsiToWide(productId) + L"_T" + GetTimestampString() + L".json";
  auto file =
      platform::OpenFile(path, platform::kAccessWrite, platform::kShareNone, platform::FileDisposition::kCreateNew);
  if (!file) return;
  uint32_t done = 0;
  // A short or failed write is only logged.
  if (!file->WriteAt(0, json.data(), static_cast<uint32_t>(json.size()), &done) || done != json.size())
    Log(2, "[WARN] run statistics, copy not written, file=[%s].", WideToAnsi(path).c_str());
}

}  // namespace

// The start time is read once here and is later reported as kivstart.
RunStats::RunStats() : platformBase_(deployment::kDefaultServerHost), startTime_(platform::GetUnixTimeNow()) {}

void RunStats::SetText(const std::string& key, const std::wstring& value) {
  // The conversion happens before the lock is taken, so the lock is held only for the store.
  std::string text = WideToAnsi(value);
  std::lock_guard<std::mutex> hold(lock_);
  values_[key] = std::move(text);
}

void RunStats::SetInt(const std::string& key, int value) {
  std::lock_guard<std::mutex> hold(lock_);
  values_[key] = IntToText(value);
}

// Only the low 32 bits are kept, so 2^32 + 5 is stored as "5".
void RunStats::SetInt64(const std::string& key, int64_t value) {
  SetInt(key, static_cast<int>(static_cast<uint32_t>(value & 0xFFFFFFFFu)));
}

std::string RunStats::Get(const std::string& key) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

void RunStats::SetTaskFlag(int taskId, int forceFlag) {
  std::lock_guard<std::mutex> hold(taskLock_);
  // operator[] creates a zeroed record on the first write for an id.
  tasks_[taskId].forceFlag = forceFlag;
}

void RunStats::SetTaskDigests(int taskId, const std::wstring& digests) {
  std::string text = WideToAnsi(digests);
  std::lock_guard<std::mutex> hold(taskLock_);
  tasks_[taskId].digests = std::move(text);
}

void RunStats::SetTaskDownloadError(int taskId, int code) {
  std::lock_guard<std::mutex> hold(taskLock_);
  tasks_[taskId].downError = code;
}

void RunStats::SetTaskInstallError(int taskId, int code) {
  std::lock_guard<std::mutex> hold(taskLock_);
  tasks_[taskId].installError = code;
}

void RunStats::SetTaskTimes(int taskId, int downStart, int downEnd, int installStart, int installEnd) {
  std::lock_guard<std::mutex> hold(taskLock_);
  BindTaskStat& task = tasks_[taskId];
  task.downStart = downStart;
  task.downEnd = downEnd;
  task.installStart = installStart;
  task.installEnd = installEnd;
}

BindTaskStat RunStats::TaskRecord(int taskId) const {
  std::lock_guard<std::mutex> hold(taskLock_);
  auto it = tasks_.find(taskId);
  // An id that was never written gives a zeroed record.
  return it == tasks_.end() ? BindTaskStat{} : it->second;
}

void RunStats::CountHost(const std::string& host) {
  std::lock_guard<std::mutex> hold(cdnLock_);
  // Counts each distinct host; the report uses only the keys.
  ++hosts_[host];
}

void RunStats::CountUrl(const std::string& url) {
  std::lock_guard<std::mutex> hold(cdnLock_);
  ++urls_[url];
}

void RunStats::AddTrackMessage(const std::wstring& text) {
  // An empty result means the text was not a track message.
  std::wstring object = TrackMessageObject(text);
  if (object.empty()) {
    Log(2, "[WARN] run statistics, track message dropped, length=[%u].", static_cast<unsigned>(text.size()));
    return;
  }
  std::lock_guard<std::mutex> hold(lock_);
  // Once 100 are kept, later messages are discarded here.
  if (trackMessages_.size() >= kMaxTrackMessages) return;
  trackMessages_.push_back(std::move(object));
}

void RunStats::AddJsonPair(const std::string& key, const std::string& value, bool quoted) {
  // Pairs are compared as whole text, so the same key with a different value is kept twice.
  std::string pair = quoted ? "{\"" + key + "\":\"" + value + "\"}" : "{\"" + key + "\":" + value + "}";
  std::lock_guard<std::mutex> hold(lock_);
  if (std::find(eventPairs_.begin(), eventPairs_.end(), pair) == eventPairs_.end()) eventPairs_.push_back(pair);
}

void RunStats::SetCrashInfo(const CrashInfo& crash) {
  std::lock_guard<std::mutex> hold(lock_);
  crash_ = crash;
}

CrashInfo RunStats::Crash() const {
  std::lock_guard<std::mutex> hold(lock_);
  return crash_;
}

bool RunStats::TrySetCrashInfo(const CrashInfo& crash) {
  // try_to_lock returns at once when lock_ is held, possibly by the faulting thread itself, so the
  // crash handler never blocks.
  std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
  if (!hold.owns_lock()) return false;
  crash_ = crash;
  return true;
}

bool RunStats::TrySetInt(const std::string& key, int value) {
  std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
  if (!hold.owns_lock()) return false;
  values_[key] = IntToText(value);
  return true;
}

void RunStats::SetPlatformBase(const std::wstring& baseUrl) {
  std::lock_guard<std::mutex> hold(lock_);
  platformBase_ = baseUrl;
  // An empty base becomes "/".
  if (platformBase_.empty() || platformBase_.back() != L'/') platformBase_ += L'/';
}

std::wstring RunStats::PlatformBase() const {
  std::lock_guard<std::mutex> hold(lock_);
  return platformBase_;
}

void RunStats::SetTrackId(const std::wstring& id) {
  std::lock_guard<std::mutex> hold(lock_);
  trackId_ = id;
}

std::wstring RunStats::TrackId() const {
  std::lock_guard<std::mutex> hold(lock_);
  return trackId_;
}

void RunStats::SetPackageLogPath(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(lock_);
  packageLogPath_ = path;
}

std::wstring RunStats::PackageLogPath() const {
  std::lock_guard<std::mutex> hold(lock_);
  return packageLogPath_;
}

bool RunStats::Send(bool tryOnly) {
  // reportEnabled_ is atomic, so it is checked before any lock is taken.
  if (!reportEnabled_) return false;
  std::unique_lock<std::mutex> hold(lock_, std::defer_lock);
  if (tryOnly) {
    if (!hold.try_lock()) return false;
  } else {
    hold.lock();
  }
  // lock_ stays held until the whole send, network posts included, has finished.
  return SendLocked(tryOnly);
}

RunStatsSnapshot RunStats::SnapshotLocked() const {
  RunStatsSnapshot s;
  s.values = values_;
  // Track messages are converted to ANSI; tasks, hosts and URLs are copied later under their own
  // locks.
  for (const std::wstring& message : trackMessages_) s.trackMessages.push_back(WideToAnsi(message));
  s.eventPairs = eventPairs_;
  s.crash = crash_;
  s.startTime = startTime_;
  s.platformBase = platformBase_;
  s.trackId = trackId_;
  s.forkMode = forkMode_;
  return s;
}

bool RunStats::SendLocked(bool tryOnly) {
  auto sign = values_.find("client_sign");
  // Without a non-empty client_sign nothing is sent and Send returns false.
  if (sign == values_.end() || sign->second.empty()) return false;
  RunStatsSnapshot stats = SnapshotLocked();
  // Writers take the task-record and CDN locks alone, so taking them inside
  // the statistics lock cannot deadlock; a faulting writer may still hold
  // one, which the try path gives up on.
  std::unique_lock<std::mutex> tasksHold(taskLock_, std::defer_lock);
  std::unique_lock<std::mutex> cdnHold(cdnLock_, std::defer_lock);
  if (tryOnly) {
    // std::try_lock returns -1 only when it takes both locks; on failure it releases any it took.
    if (std::try_lock(tasksHold, cdnHold) != -1) return false;
  } else {
    // std::lock takes both without deadlocking against another thread that locks them in the other
    // order.
    std::lock(tasksHold, cdnHold);
  }
  stats.tasks = tasks_;
  stats.hosts = hosts_;
  stats.urls = urls_;
  // Both are released before any network work, so task and CDN writers wait only for the copy.
  tasksHold.unlock();
  cdnHold.unlock();
  const ReportMachine machine = GatherReportMachine();
  const std::wstring url = stats.platformBase + L"rest/v2/downloader/track?client_sign=" + AnsiToWide(sign->second);
  for (const ReportRecord& record : ReportRecords(stats)) {
    if (stats.forkMode) {
      // In fork mode the record's product id is written to product_id and startupproduct, and its
      // digests to serverxmlmd5. These values remain in the store after the send, and the
      // snapshot's values are refreshed so the report carries them.
      values_["product_id"] = values_["startupproduct"] = record.productId;
      values_["serverxmlmd5"] = record.serverXmlMd5;
      stats.values = values_;
    }
    const std::string json = BuildReport(stats, record, machine);
    int resultCode = 0;
    // The result code is only logged; Send still returns true whatever the post returned.
    ns_VYN::CurlRequest(ns_VYN::kCurlPost, url, {"Content-Type: application/json"}, true, false, json, &resultCode);
    Log(3, "[INFO] run statistics sent, product=[%s], result=[%d].", record.productId.c_str(), resultCode);
    WriteReportCopy(record.productId, json);
  }
  return true;
}

RunStats& TheRunStats() {
  static RunStats* stats = new RunStats();  // lives until the process ends
  return *stats;
}

// Blocking send, used when the window closes.
bool SendRunStatistics() { return TheRunStats().Send(false); }

// Non-blocking send for the crash handler, which may hold a lock itself.
bool TrySendRunStatistics() { return TheRunStats().Send(true); }
