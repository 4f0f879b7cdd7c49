#pragma once
// The queue of serialised records waiting for the collector, at most 100 of
// them, oldest first, backed by the staging file between runs. Sends go out
// in batches of at most 30 records; a batch that no collector took goes back
// to the front of the queue.
//
// Two locks: the flush lock keeps flushes strictly sequential and is held
// through the network send; the queue lock guards the queue and the staging
// file and is never held during a send, so records can be staged while a
// batch is in flight. Order: flush lock, then queue lock.
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "telemetry/collector_sender.h"
#include "telemetry/staging_file.h"

namespace kiv_analytics {

class RecordStager {
 public:
  static constexpr size_t kMaxRecords = 100;
  static constexpr size_t kBatchRecords = 30;

  RecordStager(std::string stagingPath, std::vector<std::string> collectorUrls);

  // Sent as the "Cookie" header when not empty.
  void SetCookie(std::string cookie);
  void SetDebugTraces(bool on);

  // Appends at the back; the oldest record is dropped beyond 100.
  void Stage(std::string record);
  // The first call moves the staging file's records in front of the queue
  // (they are older than anything staged in this run) and empties the file;
  // later calls do nothing.
  void LoadStagingFile();
  // Loads the staging file, then sends the oldest 30 records at most. True
  // when nothing was queued or a collector took the batch.
  bool SendBatch();
  bool HasQueuedRecords() const;
  // The queue, oldest first.
  std::vector<std::string> QueuedRecords() const;
  // Writes the whole queue to the staging file, for a later run to send.
  void PersistQueue();

 private:
  void LoadStagingFileLocked();
  std::vector<std::string> TakeBatch();
  bool EncodeAndSend(const std::vector<std::string>& batch);
  void PutBack(const std::vector<std::string>& batch);

  mutable std::mutex flushLock_;
  mutable std::mutex queueLock_;
  std::deque<std::string> queue_;  // guarded by queueLock_
  StagingFile stagingFile_;        // guarded by queueLock_
  bool loadPending_ = true;        // guarded by queueLock_
  std::string cookie_;             // guarded by queueLock_
  std::atomic<bool> debugTraces_{false};
  CollectorSender sender_;
};

}  // namespace kiv_analytics
