/*
 * Keeps one process-wide AnalyticsClient in a function-local shared_ptr guarded by a namespace
 * mutex. Setup fills that slot once and Teardown swaps it out. Every static operation first takes
 * its own shared_ptr copy through Instance, so the client lives until that call ends even if
 * Teardown runs meanwhile. RecordEvent has BuildRecord check the event and build one JSON "track"
 * record, merging the super properties (read under superLock_) with the event's own. It then hands
 * the text to the RecordStager, which queues, sends, loads and persists records.
 */
#include "telemetry/analytics_client.h"

#include <chrono>

#include "telemetry/analytics_diagnostics.h"
#include "telemetry/record_checks.h"

namespace kiv_analytics {
namespace {

// A byte count, not a character count: an ID of three-byte UTF-8 characters fits at most 85 of
// them.
constexpr size_t kMaxDistinctIdBytes = 255;

// Guards only the slot's pointer, not the client's own state; Setup, Instance and Teardown take
// it.
std::mutex instanceLock;
// A function-local static, made on first call. It is returned by reference so that Setup and
// Teardown can replace it while holding instanceLock.
std::shared_ptr<AnalyticsClient>& InstanceSlot() {
  static std::shared_ptr<AnalyticsClient> instance;
  return instance;
}

// The first bad name or wrong reserved kind stops the loop and returns false, so a record with any
// bad property is rejected whole rather than stripped. Other values are not checked here.
bool CheckProperties(const PropertiesNode& properties) {
  for (const auto& [name, value] : properties.Members()) {
    if (!CheckVariableName(name, "Property Key")) return false;
    if (name == "$time" && value.Kind() != PropertyKind::kDateTime) {
      Diagnose("The property '$time' should be DateTime type.");
      return false;
    }
    if (name == "$project" && value.Kind() != PropertyKind::kString) {
      Diagnose("The property '$project' should be String type.");
      return false;
    }
  }
  return true;
}

// Wall-clock milliseconds since the epoch, the unit of a record's "time" member.
int64_t NowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

AnalyticsClient::AnalyticsClient(const std::string& stagingPath, const std::vector<std::string>& collectorUrls,
                                 std::string distinctId)
    : distinctId_(std::move(distinctId)), stager_(stagingPath, collectorUrls) {
  // These super properties also reach every record's "properties", besides the separate "lib"
  // object that BuildRecord adds.
  superProperties_.PutString("$lib", "cpp");
  superProperties_.PutString("$lib_version", "0.8");
}

// Returns a copy taken under the lock; it is null before Setup or after Teardown.
std::shared_ptr<AnalyticsClient> AnalyticsClient::Instance() {
  std::lock_guard<std::mutex> lock(instanceLock);
  return InstanceSlot();
}

bool AnalyticsClient::Setup(const std::string& stagingPath, const std::vector<std::string>& collectorUrls,
                            const std::string& distinctId) {
  if (distinctId.empty()) {
    Diagnose("The Distinct ID is empty.");
    return false;
  }
  if (distinctId.size() > kMaxDistinctIdBytes) {
    Diagnose("The Distinct ID is too long, max length is 255.");
    return false;
  }
  if (!IsAcceptableUtf8(distinctId)) {
    Diagnose("The Distinct ID is not valid UTF-8 string.");
    return false;
  }
  // The checks run before the lock; only the slot test and creation are locked. Two concurrent
  // calls therefore make at most one client, and the later call still returns true even when its
  // arguments differ.
  std::lock_guard<std::mutex> lock(instanceLock);
  if (!InstanceSlot()) InstanceSlot() = std::make_shared<AnalyticsClient>(stagingPath, collectorUrls, distinctId);
  return true;
}

void AnalyticsClient::AddSuperProperties(const PropertiesNode& properties) {
  auto client = Instance();
  if (!client) return;
  std::lock_guard<std::mutex> lock(client->superLock_);
  client->superProperties_.CopyMembersFrom(properties);
}

// Properties are checked before the name. Either failure yields the empty string, which
// RecordEvent takes as a rejection.
std::string AnalyticsClient::BuildRecord(const std::string& eventName, const PropertiesNode& eventProperties) const {
  if (!CheckProperties(eventProperties) || !CheckVariableName(eventName, "Event Name")) return std::string();
  PropertiesNode properties;
  {
    std::lock_guard<std::mutex> lock(superLock_);
    // Super properties go in first and the event's own are copied over them, so an event property
    // with the same name wins.
    properties.CopyMembersFrom(superProperties_);
  }
  properties.CopyMembersFrom(eventProperties);
  int64_t time = NowMilliseconds();
  // A given $time replaces the clock: 12 s and 345 ms give 12345. Both $time and $project move out
  // of the properties into top-level members.
  if (const PropertyValue* given = properties.Find("$time")) {
    time = given->Seconds() * 1000 + given->Milliseconds();
    properties.Remove("$time");
  }
  std::string project;
  if (const PropertyValue* given = properties.Find("$project")) {
    project = given->Text();
    properties.Remove("$project");
  }
  if (isLoginId_) properties.PutBool("$is_login_id", true);
  utils::ObjectNode lib;
  lib.PutString("$lib", "cpp");
  lib.PutString("$lib_version", "0.8");
  lib.PutString("$lib_method", "code");
  utils::ObjectNode record;
  record.PutString("distinct_id", distinctId_);
  record.PutString("event", eventName);
  record.PutObject("lib", lib);
  // An empty $project text is sent the same as none.
  if (!project.empty()) record.PutString("project", project);
  record.PutObject("properties", properties);
  record.PutInt("time", time);
  record.PutString("type", "track");
  return record.ToJson();
}

bool AnalyticsClient::RecordEvent(const std::string& eventName, const PropertiesNode& properties) {
  auto client = Instance();
  // Nothing is sent here; the record only joins the stager's queue.
  if (!client) return false;
  std::string record = client->BuildRecord(eventName, properties);
  if (record.empty()) return false;
  client->stager_.Stage(std::move(record));
  return true;
}

bool AnalyticsClient::SendBatch() {
  auto client = Instance();
  return client && client->stager_.SendBatch();
}

bool AnalyticsClient::HasQueuedRecords() {
  auto client = Instance();
  return client && client->stager_.HasQueuedRecords();
}

void AnalyticsClient::LoadStagingFile() {
  if (auto client = Instance()) client->stager_.LoadStagingFile();
}

void AnalyticsClient::SetDebugTraces(bool on) {
  if (auto client = Instance()) client->stager_.SetDebugTraces(on);
}

// The slot is emptied under the lock but the queue is persisted outside it, so Instance callers do
// not wait on file writing.
void AnalyticsClient::Teardown() {
  std::shared_ptr<AnalyticsClient> client;
  {
    std::lock_guard<std::mutex> lock(instanceLock);
    client.swap(InstanceSlot());
  }
  if (client) client->stager_.PersistQueue();
}

}  // namespace kiv_analytics
