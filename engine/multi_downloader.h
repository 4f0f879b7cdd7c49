#pragma once
// One download (one task) on a thread of its own: resolve and cross-check
// the host, learn the size, plan parallel byte ranges into a pre-allocated
// temporary file (or resume it from its record), watch the ranges every
// 200 ms, re-request what failed, split running ranges when one finishes,
// report progress, and at the end check size and MD5 and rename the file.
// An attempt that fails is repeated, up to ten attempts.
//
// Threads: Start, Cancel, Resume and the destructor come from the engine's
// command thread; the accessors from any thread; everything else runs on
// the download thread. The range list is guarded by rangesMutex_; the file
// and its writes by the cache file's own mutex.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/address_pool.h"
#include "engine/cache_file.h"
#include "engine/download_status.h"
#include "engine/event_record.h"
#include "engine/file_writer.h"
#include "engine/range_end_signal.h"
#include "engine/range_outcome.h"
#include "engine/range_plan.h"

namespace ns_VYN {

class CRangeTransfer;

// The pause between two attempts (5 s). Tests that run through many failed
// attempts shorten it; the shipped value stays.
void OverrideAttemptPauseForTesting(std::chrono::milliseconds pause);

class CMultiDownloader : public IFileWriter, public IEventSender {
 public:
  static constexpr int kMaxAttempts = 10;
  // Progress between two periodic resume records.
  static constexpr int64_t kRecordInterval = 31457280;

  CMultiDownloader();
  // Waits for the download thread, then destroys the ranges still listed.
  ~CMultiDownloader() override;
  CMultiDownloader(const CMultiDownloader&) = delete;
  CMultiDownloader& operator=(const CMultiDownloader&) = delete;

  // Range transfers write here (from their own threads).
  int64_t Write(int64_t offset, int64_t count, const void* bytes) override;
  void Pace() override { cache_.Pace(); }
  // Sends one event of this task, while notifying is on and an observer is set.
  void SendEvent(int type, intptr_t data, int value1, int value2) override;

  // Configuration, before Start.
  void SetObserver(IObserver* observer) { observer_ = observer; }
  void SetServerMd5(const std::string& text) { cache_.SetServerMd5(text); }
  void SetExeVersion(const std::string& version) { exeVersion_ = version; }

  // Stores the task (a "\\" is appended to a folder that lacks it) and
  // starts the download thread.
  bool Start(int taskId, const std::string& url, const std::string& saveFolder);
  // Stops the download: running ranges are cancelled at once, and a download
  // that has no ranges at this moment (resolving, probing, between attempts)
  // ends at its next step. Either way it ends with status 13.
  bool Cancel();
  // Returns paused ranges to running.
  bool Resume();
  // Events are sent only while this is on (initially on).
  void SetNotify(bool notify) { notify_ = notify; }

  // Bytes received by this attempt's ranges, plus (if asked) the bytes the
  // attempt found in the file when it resumed; with them, T once the file
  // is complete.
  int64_t GetDownloaded(bool withCached);
  // Range transfers this download holds now (running ones and ended ones
  // not yet let go).
  size_t GetRangeCount();
  int64_t GetTotal() const { return total_; }
  int GetAttempt() const { return attempt_; }
  int64_t GetAttemptStartTime() const { return attemptStart_; }
  std::string GetUrl() const;
  std::string GetSaveFolder() const;
  std::string GetFileName() const;

 private:
  // multi_downloader.cpp: the download thread and its attempts.
  void Run();
  bool PrepareSize();
  bool AlreadyDownloaded();
  void RunAttempts();
  bool StartAttempt();
  // The whole package left under the temporary name, its record already cut
  // off, by a run stopped before the rename; only a digest can tell it from
  // a file created at full size and never filled.
  bool CompleteFromEarlierRun();
  void FinishAttempt();
  bool WaitBetweenAttempts();
  void SendFinished();
  void SendProgress(int64_t downloaded, int speed);

  // multi_downloader_ranges.cpp: ranges, the watch loop and progress.
  void WatchRanges();
  // Deals with one ended range; `active` counts the running ranges and grows
  // with every range created. True when a new range took over the work.
  bool HandleEndedRange(CRangeTransfer* range, int* active);
  RangeEnd EndOf(const CRangeTransfer& range);
  bool WaitsBeforeAskingAgain(const CRangeTransfer& range);
  bool RequestRest(CRangeTransfer* range, const std::string& ip);
  void LoseAttempt();
  void RetireEndedRanges();
  // False only when the buffer size is refused (below 1 MiB); otherwise a
  // range is listed and carries the bytes (a range whose handle could not
  // be made is failed, and its rest is asked again).
  bool CreateRange(int64_t start, int64_t end, int bufferSize, const std::string& ip);
  bool SplitRange(const std::string& ip);
  bool AllRangesComplete();
  void WaitForBuffersWritten();
  void DestroyRanges();
  void WriteBuffers();
  void WriteResumeRecord(bool detached);
  void ProgressTick();

  // multi_downloader_host.cpp: the host's addresses and the size probe.
  bool UpdateDnsInfo(const std::string& url, bool flush);
  int64_t ProbeSize(const std::string& url);

  IObserver* observer_ = nullptr;
  std::atomic<int> taskId_{0};
  mutable std::mutex namesMutex_;  // file name, url, save folder
  std::string fileName_;
  std::string url_;
  std::string exeVersion_;
  std::atomic<int> attempt_{0};
  DownloadStatus status_ = kStatusSuccess;  // download thread only
  std::atomic<bool> notify_{true};
  std::string saveFolder_;
  std::wstring finalPath_;
  std::wstring tempPath_;
  std::atomic<int64_t> total_{0};
  std::atomic<int64_t> cached_{0};
  std::atomic<int64_t> attemptStart_{0};
  int64_t attemptEnd_ = 0;
  int64_t lastReported_ = 0;
  int64_t lastRecordMark_ = 0;
  CAddressPool addresses_;

  RangeEndSignal rangeEnds_;  // outlives the ranges, which are told to it
  std::mutex rangesMutex_;
  std::list<std::unique_ptr<CRangeTransfer>> ranges_;
  // Bytes received by the ranges of this attempt that have been let go.
  int64_t retiredReceived_ = 0;
  // Download thread only: the attempt can no longer complete, and the
  // addresses that answered it with a client error.
  bool attemptLost_ = false;
  std::set<std::string> refusedIps_;
  bool rangeMode_ = true;
  int plannedThreads_ = kPlannedThreads;
  int bufferSize_ = kMaxBufferSize;
  FlowBaselines flow_;

  std::atomic<bool> cancelled_{false};
  std::atomic<bool> complete_{false};  // the file is at its final path
  std::mutex waitMutex_;               // wakes the wait between attempts on Cancel
  std::condition_variable wake_;

  // The destructor empties the range list before this goes, for the ranges
  // write into it.
  CCacheFile cache_{this};
  std::thread thread_;
};

}  // namespace ns_VYN
