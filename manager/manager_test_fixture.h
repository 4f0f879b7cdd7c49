#pragma once
// A manager as the run uses it, on the simulated machine, with everything it
// talks to on loopback: package hosts, the product service that takes log
// reports, the analytics collector and the platform service that takes the
// run statistics. The test's own statistics store and analytics queue stand
// in for the process-wide ones; a recording window takes the notifications.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/multi_downloader.h"
#include "engine/range_transfer.h"
#include "manager/kiv_mgr.h"
#include "platform/files.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/machine_fixture.h"
#include "service/service_hosts.h"
#include "system/folders.h"
#include "system/simple_log.h"
#include "system/text_convert.h"
#include "telemetry/analytics_events.h"
#include "telemetry/collector_form_test_support.h"
#include "telemetry/run_stats.h"

namespace manager_testing {

using namespace std::chrono_literals;
using platform::testing::HttpReply;
using platform::testing::HttpRequestRecord;
using platform::testing::HttpTestServer;

// Polls `done` until it holds; false when `limit` passed first.
template <class Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = 30s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// The window's side: every notification the manager made.
class RecordingWindow : public KivNotifyHandler {
 public:
  struct Progress {
    int64_t total, done;
    int taskCount, withProgress;
  };
  void OnFinished(DownTask& task, int result) override {
    std::lock_guard<std::mutex> hold(lock_);
    finished_.emplace_back(task.id, result);
  }
  void OnDownloadProgress(int64_t total, int64_t done, int taskCount, int withProgress) override {
    std::lock_guard<std::mutex> hold(lock_);
    progress_.push_back({total, done, taskCount, withProgress});
  }
  void OnInstall(DownTask& task, int code) override {
    std::lock_guard<std::mutex> hold(lock_);
    installs_.emplace_back(task.id, code);
  }
  std::vector<std::pair<int, int>> Finished() {
    std::lock_guard<std::mutex> hold(lock_);
    return finished_;
  }
  std::vector<std::pair<int, int>> Installs() {
    std::lock_guard<std::mutex> hold(lock_);
    return installs_;
  }
  std::vector<Progress> ProgressReports() {
    std::lock_guard<std::mutex> hold(lock_);
    return progress_;
  }
  bool WaitForFinished(size_t count, std::chrono::milliseconds limit = 60s) {
    return WaitUntil([&] { return Finished().size() >= count; }, limit);
  }
  // The result the task finished with; -1 when it has not finished.
  int ResultOf(int id) {
    int result = -1;
    for (const auto& [task, code] : Finished()) {
      if (task == id) result = code;
    }
    return result;
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<int, int>> finished_, installs_;
  std::vector<Progress> progress_;
};

using kiv_analytics::testing::CollectedEvent;
using kiv_analytics::testing::JsonMembers;

class ManagerTest : public platform::testing::MachineTest {
 protected:
  static constexpr int kProductId = 10527;

  void SetUp() override {
    MachineTest::SetUp();
    ns_VYN::OverrideRangeTimingForTesting(ns_VYN::RangeTiming{1, 3, 2});
    ns_VYN::OverrideAttemptPauseForTesting(50ms);
    for (HttpTestServer* server : {&packages_, &service_, &serviceFallback_, &collector_, &platformService_}) {
      ASSERT_TRUE(server->Start());
    }
    ServeProductService();
    collector_.Handle("/collect", [](const HttpRequestRecord&) { return HttpReply{}; });
    platformService_.Serve("/rest/v2/downloader/track", "{}");

    // The log goes where a log upload takes it from.
    const std::wstring logFolder = GetTempFolder() + L"Tarnwick\\KIV\\";
    platform::CreateDirectoryAt(GetTempFolder() + L"Tarnwick");
    platform::CreateDirectoryAt(logFolder);
    logFile_ = logFolder + L"twKIV.log";
    logger_ = std::make_unique<simpleLog>(WideToAnsi(logFile_));
    logger_->Open();
    InstallLogger(logger_.get());

    events_ = std::make_unique<CAnalyticsEvents>(Scratch());
    events_->Setup({collector_.Url("/collect?project=UA_Kiv_Web")}, "{5D9E-G}", "UA-Kiv-Web");
    mgr_ = std::make_unique<KivMgr>(ManagerServices{&stats_, events_.get()});
    mgr_->SetNotifyHandler(&window_);
    mgr_->saveFolder = Scratch();
    mgr_->runConfigPath = Scratch() + L"KIV_DOWNTASK_10527.xml";
    mgr_->productConfig.ProductID = L"10527";
  }
  void TearDown() override {
    mgr_.reset();  // the engine's threads end here
    if (events_) events_->RequestStop();
    events_.reset();
    InstallLogger(nullptr);
    ResetServiceBases();
    ns_VYN::OverrideRangeTimingForTesting(ns_VYN::RangeTiming{});
    ns_VYN::OverrideAttemptPauseForTesting(std::chrono::seconds(5));
    MachineTest::TearDown();
  }

  // A task of `kind` for the package at `path` of the package host.
  DownTask& AddTask(int id, int kind, const std::string& path, const std::string& md5 = "", bool force = true) {
    DownTask task;
    task.id = id;
    task.kind = kind;
    task.url = Utf8ToWide(packages_.Url(path));
    task.saveFolder = Scratch();
    task.md5List = Utf8ToWide(md5);
    task.productVersion = L"5.2.1.0";
    task.forceInstall = force;
    return mgr_->tasks.Add(task);
  }

  std::string LogText() {
    std::string text;
    platform::ReadWholeFile(logFile_, &text);
    return text;
  }
  size_t LogCount(const std::string& line) {
    const std::string text = LogText();
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
  }

  // The remarks of the log reports the product service received.
  std::vector<std::string> LogReportRemarks() {
    std::vector<std::string> remarks;
    for (const auto& request : service_.Requests()) {
      if (request.path != "/v1/product/logs/report") continue;
      cJSON* body = cJSON_Parse(request.body.c_str());
      const char* remark = cJSON_GetStringValue(cJSON_GetObjectItem(body, "remark"));
      remarks.push_back(remark ? remark : "");
      cJSON_Delete(body);
    }
    return remarks;
  }

  // The run statistics as the platform service receives them.
  std::map<std::string, std::string> SentStatistics() {
    stats_.SetPlatformBase(Utf8ToWide(platformService_.Url("/")));
    stats_.EnableReport();
    stats_.SetText("client_sign", L"{5D9E-G}");
    platformService_.ClearRecords();
    EXPECT_TRUE(stats_.Send(false));
    const auto requests = platformService_.Requests();
    if (requests.size() != 1u) return {};
    cJSON* report = cJSON_Parse(requests[0].body.c_str());
    auto members = JsonMembers(report);
    cJSON_Delete(report);
    return members;
  }

  // Every event the collector received, in order, once `marker` (an event
  // raised last) has arrived: nothing raised before it is still on its way.
  std::vector<CollectedEvent> CollectedUpTo(const std::string& marker) {
    auto events = kiv_analytics::testing::CollectedUpTo(*events_, marker, [this] { return Collected(); });
    EXPECT_TRUE(events) << "the collector did not receive " << marker;
    return events.value_or(std::vector<CollectedEvent>{});
  }
  std::vector<CollectedEvent> Collected() {
    std::vector<std::string> bodies;
    for (const auto& request : collector_.Requests()) bodies.push_back(request.body);
    return kiv_analytics::testing::CollectedEventsOf(bodies);
  }
  static std::vector<CollectedEvent> Named(const std::vector<CollectedEvent>& events, const std::string& name) {
    std::vector<CollectedEvent> named;
    for (const auto& event : events) {
      if (event.name == name) named.push_back(event);
    }
    return named;
  }

  HttpTestServer packages_{"127.0.0.2"};
  HttpTestServer service_{"127.0.0.1"};
  HttpTestServer serviceFallback_{"127.0.0.3"};
  HttpTestServer collector_{"127.0.0.1"};
  HttpTestServer platformService_{"127.0.0.1"};
  RunStats stats_;
  std::unique_ptr<CAnalyticsEvents> events_;
  RecordingWindow window_;
  std::unique_ptr<KivMgr> mgr_;
  std::wstring logFile_;
  std::unique_ptr<simpleLog> logger_;

 private:
  void ServeProductService() {
    SetServiceBases({service_.Url(""), serviceFallback_.Url("")});
    service_.Serve("/v3/user/client/token", R"({"code":0,"data":{"access_token":"tok"}})");
    service_.Serve("/v1/product/downloader/upload-log-file", R"({"code":0,"data":{"file_id":1}})");
    for (const char* path : {"/v1/product/logs/whitelist", "/v1/product/logs/report"}) {
      service_.Serve(path, R"({"code":0,"data":{}})");
    }
  }
};

}  // namespace manager_testing
