#pragma once
// The analytics client: builds event records, checks them, queues them and
// sends them in batches to the collectors. One process-wide instance, made
// by Setup and destroyed by Teardown; every operation without an instance
// does nothing and reports false. All texts are UTF-8.
#include <memory>
#include <string>
#include <vector>

#include "telemetry/properties_node.h"
#include "telemetry/record_stager.h"

namespace kiv_analytics {

class AnalyticsClient {
 public:
  // Fails unless `distinctId` has 1 to 255 bytes of acceptable UTF-8 (it is
  // sent in every record's JSON). A second successful call
  // keeps the first instance.
  static bool Setup(const std::string& stagingPath, const std::vector<std::string>& collectorUrls,
                    const std::string& distinctId);
  // Merged into every record (event properties win over them).
  static void AddSuperProperties(const PropertiesNode& properties);
  // Builds, checks and queues one "track" record; false when a name or a
  // reserved property is invalid, or without an instance.
  static bool RecordEvent(const std::string& eventName, const PropertiesNode& properties);
  // Sends at most one batch; true when nothing was queued or it was taken.
  static bool SendBatch();
  static bool HasQueuedRecords();
  // Moves the staging file's records into the queue (only the first time).
  static void LoadStagingFile();
  static void SetDebugTraces(bool on);
  // Writes the queue to the staging file and destroys the instance.
  static void Teardown();

  AnalyticsClient(const std::string& stagingPath, const std::vector<std::string>& collectorUrls,
                  std::string distinctId);
  // The record's JSON line; empty when a check fails.
  std::string BuildRecord(const std::string& eventName, const PropertiesNode& properties) const;

 private:
  static std::shared_ptr<AnalyticsClient> Instance();

  mutable std::mutex superLock_;
  PropertiesNode superProperties_;  // guarded by superLock_
  const std::string distinctId_;
  const bool isLoginId_ = false;
  RecordStager stager_;
};

}  // namespace kiv_analytics
