/*
 * Implements the installer's event queue. Each Track call builds a PendingEvent, and Enqueue
 * appends it to a bounded deque under queueLock, starting the worker on first use. The worker is
 * woken through an auto-reset flag, takes all pending events at once and hands each to
 * AnalyticsClient to be recorded and sent. All cross-thread state lives in a Shared object held by
 * both this object and the worker, so the destructor can detach the worker. clientUse serialises
 * client calls between the worker and the destructor's Teardown. initialised holds events back
 * until Setup succeeds, and stopRequested and retired end the loop.
 */
#include "telemetry/analytics_events.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "system/folders.h"
#include "system/log.h"
#include "system/os_info.h"
#include "system/text_convert.h"
#include "telemetry/analytics_client.h"
#include "telemetry/analytics_diagnostics.h"
#include "telemetry/properties_node.h"

using kiv_analytics::AnalyticsClient;
using kiv_analytics::PropertiesNode;

namespace {

// Longer names fail every record; such events are not even queued.
constexpr size_t kMaxNameBytes = 100;
// How long the crash handler's event waits for the queue lock.
constexpr std::chrono::milliseconds kCrashLockWait{1000};
// How long the queue object's destruction waits for a client call in flight
// before it gives up tearing the client down.
constexpr std::chrono::milliseconds kExitClientWait{1000};

// Leading blanks, a sign and digits, as the C library reads them; clamped
// to the int range.
int DecimalInt(const std::string& text) {
  // strtoll gives 0 for text with no leading digits, such as "" or "abc", and saturates on
  // overflow. The clamps then narrow the result to int, so "99999999999" becomes INT_MAX.
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Tries `lock` until it is taken or `limit` has passed. Polling with
// try_lock, not a timed lock, keeps the wait visible to the thread checkers.
bool TryLockFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit) {
  // steady_clock keeps a wall-clock change from shortening or stretching the wait. With 5 ms
  // sleeps, a 1000 ms limit means about 200 tries.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

// An event as queued: its name and only its own properties. The client merges the super properties
// when it records the event.
struct CAnalyticsEvents::PendingEvent {
  std::string name;
  PropertiesNode properties;
};

// Owned jointly by the queue object and the worker thread through shared_ptr, so it lives until
// whichever of them ends last.
struct CAnalyticsEvents::Shared {
  // Set only by Setup, after the client exists and holds its common properties. It is read without
  // locks by the worker and by the public calls.
  std::atomic<bool> initialised{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> retired{false};  // the queue object is gone

  // Serialises Setup so that two calls cannot both create and configure the client.
  std::mutex setupLock;

  std::mutex queueLock;
  std::deque<PendingEvent> pending;  // guarded by queueLock, oldest first
  bool workerStarted = false;        // guarded by queueLock

  // Held by the worker around every call into the client, so that the
  // client is never torn down under it.
  std::mutex clientUse;

  // An auto-reset wake-up signal.
  std::mutex wakeLock;
  std::condition_variable wakeCv;
  // A flag, not a count: several Wake calls before the worker waits collapse into one wake-up.
  // That is enough because each wake-up takes the whole queue.
  bool woken = false;  // guarded by wakeLock

  std::mutex endLock;
  std::condition_variable endCv;
  bool workerEnded = false;  // guarded by endLock

  // The flag is set under the lock before notifying, so a Wake that comes before the worker starts
  // waiting is not lost.
  void Wake() {
    {
      std::lock_guard<std::mutex> lock(wakeLock);
      woken = true;
    }
    wakeCv.notify_one();
  }
  void WaitForWake() {
    std::unique_lock<std::mutex> lock(wakeLock);
    wakeCv.wait(lock, [this] { return woken; });
    // Cleared after waking, so the next wait blocks until a new Wake.
    woken = false;
  }
  // Swaps the whole deque out in one step. Producers are blocked only briefly while the worker
  // sends, and the events keep their order.
  std::deque<PendingEvent> TakeAll() {
    std::lock_guard<std::mutex> lock(queueLock);
    std::deque<PendingEvent> taken;
    taken.swap(pending);
    return taken;
  }
  bool PendingEmpty() {
    std::lock_guard<std::mutex> lock(queueLock);
    return pending.empty();
  }
  void MarkEnded() {
    {
      std::lock_guard<std::mutex> lock(endLock);
      workerEnded = true;
    }
    // notify_all lets every RequestStop caller that is waiting see the end.
    endCv.notify_all();
  }
};

// Built on first call and destroyed at process exit.
CAnalyticsEvents& CAnalyticsEvents::Instance() {
  static CAnalyticsEvents events(GetTempFolder());
  return events;
}

// No separator is added before "kiv_analytics", so stagingFolder must already end in one.
CAnalyticsEvents::CAnalyticsEvents(std::wstring stagingFolder)
    : shared_(std::make_shared<Shared>()), stagingPath_(WideToUtf8(stagingFolder) + "kiv_analytics") {
  // Makes the client's own process-wide state before this object, so that
  // at exit it is destroyed after this object has torn the client down.
  AnalyticsClient::HasQueuedRecords();
}

CAnalyticsEvents::~CAnalyticsEvents() {
  // Both flags are set first, so a worker that wakes later leaves at once. Pending events are
  // discarded, not sent.
  shared_->stopRequested = true;
  shared_->retired = true;
  {
    std::lock_guard<std::mutex> lock(shared_->queueLock);
    shared_->pending.clear();
    // Detached under queueLock because Enqueue and RequestStop read and write worker_ under the
    // same lock.
    if (worker_.joinable()) worker_.detach();  // not waited for, as said
  }
  shared_->Wake();
  // Without a successful Setup there is no client to tear down.
  if (!shared_->initialised) return;
  std::unique_lock<std::mutex> use(shared_->clientUse, std::defer_lock);
  // HandOver holds clientUse around each client call and checks retired after taking it. Once this
  // lock is held, no call is in flight and the worker never calls the client again. The bounded
  // wait keeps exit from hanging behind a stalled send.
  if (!TryLockFor(use, kExitClientWait)) {
    Log(2, "[WARN] analytics, a send is still in flight at exit, queued records are not kept.");
    return;
  }
  AnalyticsClient::Teardown();
}

void CAnalyticsEvents::Setup(const std::vector<std::string>& collectorUrls, const std::string& distinctId,
                             const std::string& tid) {
  std::lock_guard<std::mutex> lock(shared_->setupLock);
  // Later calls return at once, so the first successful call's URLs, ID and tid stay in force.
  if (shared_->initialised) return;
  // The client rejects an empty, over-255-byte or non-UTF-8 distinct ID; initialised then stays
  // false.
  const bool ok = AnalyticsClient::Setup(stagingPath_, collectorUrls, distinctId);
  if (ok) {
    // Common properties go in before the worker may see the client, so that
    // no event leaves without them.
    AnalyticsClient::SetDebugTraces(false);
    PropertiesNode common;
    common.PutString("tid", tid);
    common.PutString("ostype", "windows");
    common.PutString("os_version", GetOsVersionNumbers());
    common.PutInt("osbit", GetOsBits());
    common.PutString("oslang", WideToAnsi(GetWindowsDisplayLanguage()));
    common.PutInt("oszone", GetTimeZoneHours());
    AnalyticsClient::AddSuperProperties(common);
  }
  // Published only after the common properties are in, because the worker reads initialised
  // without setupLock.
  shared_->initialised = ok;
  Log(3, "[INFO] analytics init tid=[%s], result=[%d].", kiv_analytics::QuotedForDiagnostics(tid).c_str(), ok);
  // Wakes the worker so that events queued before Setup go out now. After a failed Setup the wake
  // only lets a stopped worker end.
  shared_->Wake();
}

bool CAnalyticsEvents::Initialised() const { return shared_->initialised; }

void CAnalyticsEvents::AddSuperProperty(const std::string& name, const std::string& text) {
  if (!shared_->initialised) return;
  PropertiesNode property;
  property.PutString(name, text);
  AnalyticsClient::AddSuperProperties(property);
}

void CAnalyticsEvents::SetProductProperties(const std::string& pid, const std::string& pver, const std::string& psource,
                                            const std::string& pbrand, const std::string& plang) {
  if (!shared_->initialised) return;
  PropertiesNode product;
  // pid is sent as a number: "10819" gives 10819 and "" gives 0.
  product.PutInt("pid", DecimalInt(pid));
  product.PutString("pver", pver);
  product.PutString("psource", psource);
  product.PutString("pbrand", pbrand);
  product.PutString("plang", plang);
  AnalyticsClient::AddSuperProperties(product);
}

bool CAnalyticsEvents::Enqueue(PendingEvent event, bool tryOnly) {
  // Checked before any lock, so an oversized name costs no queue time.
  if (event.name.size() > kMaxNameBytes) {
    Log(2, "[WARN] analytics, event name too long, dropped: %s",
        kiv_analytics::QuotedForDiagnostics(event.name).c_str());
    return false;
  }
  // The crash path only tries the lock, since the crashing thread may itself hold queueLock. Other
  // callers block until they get it.
  std::unique_lock<std::mutex> lock(shared_->queueLock, std::defer_lock);
  if (!tryOnly) {
    lock.lock();
  } else if (!TryLockFor(lock, kCrashLockWait)) {
    Log(2, "[WARN] analytics, queue busy, event dropped: %s", event.name.c_str());
    return false;
  }
  shared_->pending.push_back(std::move(event));
  // The new event is always kept; at kMaxPending, the 1001st event pushes out the oldest one
  // instead.
  if (shared_->pending.size() > kMaxPending) {
    Log(2, "[WARN] analytics, too many events waiting, dropped: %s", shared_->pending.front().name.c_str());
    shared_->pending.pop_front();
  }
  // Started under queueLock so that only one worker is made. If creation throws, workerStarted
  // stays false, the event stays queued and the next Enqueue tries again.
  if (!shared_->workerStarted) {
    try {
      worker_ = std::thread(RunWorker, shared_);
      shared_->workerStarted = true;
    } catch (const std::system_error& error) {
      Log(1, "[ERROR] analytics, worker thread not started: %s", error.what());
    }
  }
  lock.unlock();
  // The wake comes after unlocking, so the worker does not wake only to block on queueLock.
  shared_->Wake();
  return true;
}

void CAnalyticsEvents::Track(const std::string& eventName, const std::string& propertyName,
                             const std::string& propertyValue) {
  if (propertyName.size() > kMaxNameBytes) {
    Log(2, "[WARN] analytics, property name too long, event dropped: %s",
        kiv_analytics::QuotedForDiagnostics(propertyName).c_str());
    return;
  }
  PendingEvent event{eventName, {}};
  // An empty propertyName means the event goes without properties.
  if (!propertyName.empty()) event.properties.PutString(propertyName, propertyValue);
  Enqueue(std::move(event));
}

void CAnalyticsEvents::TrackPopClick(const std::string& page, const std::string& button) {
  PendingEvent event{"pop_click", {}};
  event.properties.PutString("page", page);
  event.properties.PutString("button", button);
  Enqueue(std::move(event));
}

void CAnalyticsEvents::TrackConfig(const std::string& name, const std::string& exeName, int64_t pkgSize,
                                   const std::string& pkgUrl, const std::string& pkgMd5, const std::string& x64PkgUrl,
                                   const std::string& x64PkgMd5, int errorCode) {
  PendingEvent event{"downloader_config", {}};
  PropertiesNode& p = event.properties;
  p.PutString("name", name);
  p.PutString("exe_name", exeName);
  p.PutInt("pkg_size", pkgSize);
  p.PutString("pkg_url", pkgUrl);
  p.PutString("pkg_md5", pkgMd5);
  p.PutString("x64_pkg_url", x64PkgUrl);
  p.PutString("x64_pkg_md5", x64PkgMd5);
  p.PutInt("error_code", errorCode);
  Enqueue(std::move(event));
}

void CAnalyticsEvents::TrackDns(const std::string& domain, const std::string& ip) {
  PendingEvent event{"downloader_dns", {}};
  event.properties.PutString("domain", domain);
  event.properties.PutString("ip", ip);
  Enqueue(std::move(event));
}

void CAnalyticsEvents::TrackCover(const std::string& coverVersion, const std::string& button) {
  PendingEvent event{"downloader_cover", {}};
  event.properties.PutString("cover_version", coverVersion);
  event.properties.PutString("button", button);
  Enqueue(std::move(event));
}

void CAnalyticsEvents::TrackDownload(const DownloadEventRecord& record) {
  PendingEvent event{"downloader_download", {}};
  PropertiesNode& p = event.properties;
  p.PutString("type", record.type);
  p.PutString("state", record.state);
  p.PutString("domain", record.domain);
  p.PutInt("resumedown", record.resumedown);
  p.PutInt("times", record.times);
  p.PutInt("speed", record.speed);
  p.PutInt("duration", record.duration);
  p.PutInt("error_code", record.error_code);
  p.PutInt("thread", record.thread);
  p.PutInt("buffer", record.buffer);
  Enqueue(std::move(event));
}

void CAnalyticsEvents::TrackInstall(const std::string& type, const std::string& state, int times, int speed,
                                    int duration, int errorCode) {
  PendingEvent event{"downloader_install", {}};
  PropertiesNode& p = event.properties;
  p.PutString("type", type);
  p.PutString("state", state);
  p.PutInt("times", times);
  p.PutInt("speed", speed);
  p.PutInt("duration", duration);
  p.PutInt("error_code", errorCode);
  Enqueue(std::move(event));
}

bool CAnalyticsEvents::TrackCrash(const std::string& crashAddr, const std::string& crashOffset,
                                  const std::string& crashFileName, const std::string& crashSection, int errorCode) {
  PendingEvent event{"downloader_crash", {}};
  PropertiesNode& p = event.properties;
  p.PutString("crashaddr", crashAddr);
  p.PutString("crashoffset", crashOffset);
  p.PutString("crashfilename", crashFileName);
  p.PutString("crashsection", crashSection);
  p.PutInt("error_code", errorCode);
  // Only whether the event was queued is reported; the send still waits for the worker.
  return Enqueue(std::move(event), true);
}

void CAnalyticsEvents::TrackStartProduct(int errorCode) {
  PendingEvent event{"start_product", {}};
  event.properties.PutInt("error_code", errorCode);
  Enqueue(std::move(event));
}

void CAnalyticsEvents::TrackRedeemFailed(const std::string& page, int error) {
  PendingEvent event{"redeem_failed", {}};
  event.properties.PutString("page", page);
  event.properties.PutInt("error", error);
  Enqueue(std::move(event));
}

bool CAnalyticsEvents::RequestStop(std::chrono::milliseconds limit) {
  // Set before checking workerStarted, so a worker started after this call still ends once its
  // queue is empty.
  shared_->stopRequested = true;
  {
    std::lock_guard<std::mutex> lock(shared_->queueLock);
    // Without a worker, nothing needs waiting for.
    if (!shared_->workerStarted) return true;
  }
  shared_->Wake();
  {
    std::unique_lock<std::mutex> lock(shared_->endLock);
    // The predicate makes this false only if the worker has still not ended when limit runs out.
    // worker_ is then left in place for a later call.
    if (!shared_->endCv.wait_for(lock, limit, [this] { return shared_->workerEnded; })) {
      Log(2, "[WARN] analytics, worker still busy after the stop wait.");
      return false;
    }
  }
  // Ended, the worker is joined too: its thread's own end (the TLS library's
  // per-thread clean-up) then comes before the process's exit clean-up,
  // which frees what that uses.
  std::thread ended;
  {
    std::lock_guard<std::mutex> lock(shared_->queueLock);
    // A second RequestStop finds worker_ already empty and does not join twice.
    ended.swap(worker_);
  }
  if (ended.joinable()) ended.join();
  return true;
}

// The shared_ptr is taken by value, so Shared lives as long as this thread does.
void CAnalyticsEvents::RunWorker(std::shared_ptr<Shared> shared) {
  while (!shared->retired) {
    shared->WaitForWake();
    if (shared->retired) break;
    // Before Setup, events stay queued; a stop requested before Setup ends the worker without
    // sending anything.
    if (!shared->initialised) {
      if (shared->stopRequested) break;
      continue;  // queued events wait for the set-up
    }
    for (const auto& event : shared->TakeAll()) {
      // false means the queue object is gone, and the rest of the taken events are dropped.
      if (!HandOver(*shared, event)) break;
    }
    // Otherwise the loop waits for the next Wake, which every Enqueue and Setup gives.
    if (shared->stopRequested && shared->PendingEmpty()) break;
  }
  Log(3, "[INFO] analytics, exit thread.");
  shared->MarkEnded();
}

bool CAnalyticsEvents::HandOver(Shared& shared, const PendingEvent& event) {
  // Held across every client call so that the destructor's Teardown waits for this one to finish.
  std::lock_guard<std::mutex> use(shared.clientUse);
  if (shared.retired) return false;
  Log(3, "[INFO] analytics, event=[%s].", event.name.c_str());
  AnalyticsClient::RecordEvent(event.name, event.properties);
  // After a stop the record stays staged: the client keeps it in its staging
  // file at exit and a later run sends it.
  if (shared.stopRequested) return true;
  // Records a previous run left in the staging file join the queue first. At most one batch is
  // then sent, only when something is queued, and a failure is only logged.
  AnalyticsClient::LoadStagingFile();
  if (AnalyticsClient::HasQueuedRecords() && !AnalyticsClient::SendBatch()) {
    Log(1, "[ERROR] analytics flush failed! event=[%s]", event.name.c_str());
  }
  return true;
}
