#pragma once
// The installer's analytics events: one operation per event, a pending list
// and one worker thread that hands the events to the analytics client and
// sends them. Every Track operation only enqueues and may be called from any
// thread; only the worker talks to the network.
//
// The worker is started by the first event, once, under the queue lock.
// Once a stop is requested it sends nothing more: the events it still takes
// are staged in the client, which keeps them in its staging file for a later
// run. The worker owns a share of the state it uses, so destroying this
// object while a send is still in flight frees nothing the worker needs.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "telemetry/download_event_record.h"

class CAnalyticsEvents {
 public:
  // Events waiting for the worker beyond this many push out the oldest: a
  // client that never got set up must not let the list grow without end.
  static constexpr size_t kMaxPending = 1000;
  static constexpr std::chrono::milliseconds kStopWait{5000};

  // The process-wide queue; its staging file lies in the temporary folder.
  static CAnalyticsEvents& Instance();

  // `stagingFolder` ends in "\\"; the client's staging file is made there.
  explicit CAnalyticsEvents(std::wstring stagingFolder);
  // Tears the client down (its unsent records go to the staging file) and
  // discards pending events; the worker is not waited for.
  ~CAnalyticsEvents();
  CAnalyticsEvents(const CAnalyticsEvents&) = delete;
  CAnalyticsEvents& operator=(const CAnalyticsEvents&) = delete;

  // Sets the client up once (collector URLs in order, UTF-8) and adds the
  // common "tid" and operating-system properties; events queued before are
  // then sent.
  void Setup(const std::vector<std::string>& collectorUrls, const std::string& distinctId, const std::string& tid);
  bool Initialised() const;
  // One more common String property; ignored before a successful set-up.
  void AddSuperProperty(const std::string& name, const std::string& text);
  // "pid" (the text read as a decimal integer), "pver", "psource", "pbrand",
  // "plang"; a later call replaces them.
  void SetProductProperties(const std::string& pid, const std::string& pver, const std::string& psource,
                            const std::string& pbrand, const std::string& plang);

  // The event with one String property when `propertyName` is not empty.
  void Track(const std::string& eventName, const std::string& propertyName = "", const std::string& propertyValue = "");
  void TrackPopClick(const std::string& page, const std::string& button);
  void TrackConfig(const std::string& name, const std::string& exeName, int64_t pkgSize, const std::string& pkgUrl,
                   const std::string& pkgMd5, const std::string& x64PkgUrl, const std::string& x64PkgMd5,
                   int errorCode);
  void TrackDns(const std::string& domain, const std::string& ip);
  void TrackCover(const std::string& coverVersion, const std::string& button);
  void TrackDownload(const DownloadEventRecord& record);
  void TrackInstall(const std::string& type, const std::string& state, int times, int speed, int duration,
                    int errorCode);
  // For the crash handler: the queue lock is only tried for a short while,
  // since the faulting thread may hold it. False when the event was dropped.
  bool TrackCrash(const std::string& crashAddr, const std::string& crashOffset, const std::string& crashFileName,
                  const std::string& crashSection, int errorCode);
  void TrackStartProduct(int errorCode);
  void TrackRedeemFailed(const std::string& page, int error);

  // Asks the worker to end and waits for it at most `limit`. True when no
  // worker runs any more.
  bool RequestStop(std::chrono::milliseconds limit = kStopWait);

 private:
  struct Shared;
  struct PendingEvent;

  // False when the event was dropped: a name too long for any record, or
  // (with `tryOnly`) a queue lock that stayed busy.
  bool Enqueue(PendingEvent event, bool tryOnly = false);
  static void RunWorker(std::shared_ptr<Shared> shared);
  // False once the queue object is gone: the worker must not touch the
  // client any more.
  static bool HandOver(Shared& shared, const PendingEvent& event);

  std::shared_ptr<Shared> shared_;
  const std::string stagingPath_;  // UTF-8
  std::thread worker_;             // guarded by the queue lock; joined by a stop that saw it end
};
