// The manager's handling of each engine event, raised directly as the
// engine's threads would raise them, and the statistics it fills at the end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "manager/manager_test_fixture.h"

namespace manager_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int64_t k5GiB = int64_t{5} << 30;

class ManagerEventsTest : public ManagerTest {
 protected:
  DownTask& Task(int id, int kind) { return AddTask(id, kind, "/p" + std::to_string(id) + ".exe"); }
};

TEST_F(ManagerEventsTest, EachEventFeedsTheLogAndTheStatisticsAndUnknownTasksAreIgnored) {
  DownTask& task = Task(7, kTaskProduct);
  struct Case {
    std::function<void(KivMgr&, int)> raise;
    std::string logLine;  // with the id 7
    std::string pair;     // event pair recorded for the id 7
  };
  const Case cases[] = {
      {[](KivMgr& m, int id) { m.OnGetInfoFailed(id, 5); }, "[INFO] get pkg info failed! task_id=[7], err=[5].",
       "{\"get_pkg_info_failed_7\":5}"},
      {[](KivMgr& m, int id) { m.OnDnsCacheCleared(id, 0); }, "[INFO] clear dns cache, task_id=[7], err=[0].",
       "{\"clear_dns_cache_7\":0}"},
      {[](KivMgr& m, int id) { m.OnFileOpFailed(id, 3, 112); }, "", "{\"pkg_opt_failed_7\":\"3-112\"}"},
      {[](KivMgr& m, int id) { m.OnFileMd5(id, "9E107D9D372BB6826BD81D3542A419D6"); }, "",
       "{\"filemd5_7\":\"9E107D9D372BB6826BD81D3542A419D6\"}"},
      {[](KivMgr& m, int id) { m.OnMd5Match(id); }, "", "{\"matchmd5_7\":1}"},
      {[](KivMgr& m, int id) { m.OnPlan(id, 24, 65536); }, "[INFO] download, task_id=[7], thread=[24], buffer=[65536].",
       ""},
      {[](KivMgr& m, int id) { m.OnDnsQueried(id, "cdn.test", "127.0.0.2,127.0.0.3"); },
       "[INFO] query dns, domain=[cdn.test], ips=[127.0.0.2,127.0.0.3].", ""},
      {[](KivMgr& m, int id) { m.OnRangeHost(id, "127.0.0.2"); }, "", ""},
      {[](KivMgr& m, int id) { m.OnRetry(id, 3); }, "", ""},
      {[](KivMgr& m, int id) { m.OnAttemptEnd(id, 3, 2); }, "", ""},
      {[](KivMgr& m, int id) { m.OnFileSize(id, k5GiB); }, "", ""},
      {[](KivMgr& m, int id) { m.OnProgress(id, k5GiB - 10, k5GiB, 4096); }, "", ""},
      {[](KivMgr& m, int id) { m.OnRangeEvent(id, 1, 0, 100); }, "", ""},
  };
  for (const Case& c : cases) c.raise(*mgr_, 999);  // not a task of the run
  EXPECT_THAT(LogText(), Not(HasSubstr("999")));
  EXPECT_TRUE(window_.ProgressReports().empty());
  EXPECT_EQ(stats_.Get("retrytips"), "");
  EXPECT_EQ(mgr_->firstRetryTime, 0);

  for (const Case& c : cases) c.raise(*mgr_, 7);
  const std::string log = LogText();
  for (const Case& c : cases) {
    if (!c.logLine.empty()) {
      EXPECT_THAT(log, HasSubstr(c.logLine + "\r\n"));
    }
  }
  auto sent = SentStatistics();
  for (const Case& c : cases) {
    if (!c.pair.empty()) {
      EXPECT_THAT(sent["remark1"], HasSubstr(c.pair));
    }
  }
  EXPECT_THAT(sent["remark1"], Not(HasSubstr("999")));
  EXPECT_EQ(sent["cdniplist"], "127.0.0.2");
  EXPECT_EQ(sent["downpackagemd5"], "9E107D9D372BB6826BD81D3542A419D6");
  EXPECT_EQ(sent["retrytips"], "3");

  EXPECT_TRUE(mgr_->matchedDigests.Contains(7));
  EXPECT_EQ(task.threadCount, 24);
  EXPECT_EQ(task.bufferSize, 65536);
  EXPECT_EQ(task.attempt, 3);
  EXPECT_GT(task.lastRetry, 0);
  EXPECT_EQ(mgr_->firstRetryTime, task.lastRetry.Get());
  EXPECT_GT(task.lastAttemptEnd, 0);
  EXPECT_EQ(task.totalSize, k5GiB);
  EXPECT_EQ(task.downloadedSize, k5GiB - 10);
  EXPECT_EQ(task.speed, 4096);
  const auto progress = window_.ProgressReports();
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0].total, k5GiB);
  EXPECT_EQ(progress[0].done, k5GiB - 10);
  EXPECT_EQ(progress[0].taskCount, 1);
  EXPECT_EQ(progress[0].withProgress, 1);

  const auto dns = Named(CollectedUpTo("test_marker"), "downloader_dns");
  ASSERT_EQ(dns.size(), 1u);
  EXPECT_EQ(dns[0].properties.at("domain"), "cdn.test");
  EXPECT_EQ(dns[0].properties.at("ip"), "127.0.0.2,127.0.0.3");

  // A later retry moves the task's last retry, not the run's first one.
  const int64_t first = mgr_->firstRetryTime;
  mgr_->firstRetryTime = first - 100;
  mgr_->OnRetry(7, 4);
  EXPECT_EQ(mgr_->firstRetryTime, first - 100);
  EXPECT_EQ(task.attempt, 4);
}

TEST_F(ManagerEventsTest, OnlyATasksFirstDownloadRaisesTheBeginEvent) {
  mgr_->resumeFlag = true;
  Task(11, kTaskDotNet);
  Task(12, kTaskDependent).downloadRetryCount = 1;  // a window retry
  Task(13, kTaskProduct);
  mgr_->OnStart(13);
  EXPECT_EQ(mgr_->tasks.Find(13)->downloadState, kDownloading);
  EXPECT_GT(mgr_->tasks.Find(13)->downloadStart, 0);
  for (int id : {11, 12, 13}) mgr_->OnPrepare(id);

  const auto begins = Named(CollectedUpTo("test_marker"), "downloader_download");
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0].properties.at("type"), "donet");
  EXPECT_EQ(begins[0].properties.at("resumedown"), "1");
  EXPECT_EQ(begins[0].properties.at("domain"), "127.0.0.2:" + std::to_string(packages_.Port()));
  for (int id : {11, 12, 13}) EXPECT_EQ(LogCount("[INFO] prepare download, task_id=[" + std::to_string(id) + "]."), 1u);
}

TEST_F(ManagerEventsTest, TheForkCopyStartsFromTheSuccessThatCompletesEveryTask) {
  // On Windows the fork copy would be this test program itself.
  REQUIRE_SIMULATED_MACHINE("the installer's own path is the profile's, where no program lies");
  mgr_->hasForkDependents = true;
  mgr_->mainWindow = 1312;
  mgr_->SetSelectLang(L"Bahasa Indonesia");
  Task(7, kTaskProduct);
  Task(kDotNetTaskId, kTaskDotNet);
  // The log file ends lines in CR LF, also those inside a message.
  const std::string started = "[INFO] Fork install dependent: \r\n ";

  // The .NET task's size is not known yet: the byte sums agree, but it is
  // not downloaded.
  mgr_->OnFileSize(7, 100);
  mgr_->OnProgress(7, 100, 100, 0);
  mgr_->OnSuccess(7);
  EXPECT_EQ(LogCount(started), 0u);

  mgr_->OnFileSize(kDotNetTaskId, 50);
  mgr_->OnSuccess(kDotNetTaskId);
  EXPECT_EQ(LogCount(started), 1u);
  EXPECT_THAT(LogText(), HasSubstr(started + "\"C:\\Users\\me\\Downloads\\kiv.exe\" OnlyForkInstallDependent=1 "
                                             "HostLang=\"Bahasa Indonesia\" HostVersion= HostHwnd=1312"));
  EXPECT_EQ(window_.Finished(), (std::vector<std::pair<int, int>>{{7, 0}, {kDotNetTaskId, 0}}));
  EXPECT_EQ(window_.ProgressReports().back().done, 150);

  mgr_->runConfig.Set(&RunConfig::AgreeExtInstall, L"");  // the user declined the companion
  EXPECT_FALSE(mgr_->ForkInstallDependent());
  mgr_->runConfig.Set(&RunConfig::AgreeExtInstall, L"1");
  mgr_->forkMode = true;  // the fork copy itself
  EXPECT_FALSE(mgr_->HasForkDependents());
  EXPECT_FALSE(mgr_->ForkInstallDependent());
  EXPECT_EQ(LogCount(started), 1u);
}

// The window's side where each finished download waits until the other one
// has finished too: two successes at the same moment.
class MeetingWindow : public RecordingWindow {
 public:
  void OnFinished(DownTask& task, int result) override {
    RecordingWindow::OnFinished(task, result);
    std::unique_lock<std::mutex> hold(lock_);
    ++arrived_;
    met_.notify_all();
    met_.wait_for(hold, 5s, [&] { return arrived_ >= 2; });
  }

 private:
  std::mutex lock_;
  std::condition_variable met_;
  int arrived_ = 0;
};

TEST_F(ManagerEventsTest, TwoDownloadsEndingTogetherStartTheForkCopyOnce) {
  REQUIRE_SIMULATED_MACHINE("the installer's own path is the profile's, where no program lies");
  mgr_->hasForkDependents = true;
  Task(7, kTaskProduct);
  Task(kDotNetTaskId, kTaskDotNet);
  mgr_->OnFileSize(7, 100);
  mgr_->OnFileSize(kDotNetTaskId, 50);
  MeetingWindow window;
  mgr_->SetNotifyHandler(&window);
  std::thread product([&] { mgr_->OnSuccess(7); });
  std::thread dotNet([&] { mgr_->OnSuccess(kDotNetTaskId); });
  product.join();
  dotNet.join();
  mgr_->SetNotifyHandler(&window_);
  EXPECT_EQ(window.Finished().size(), 2u);
  EXPECT_EQ(LogCount("[INFO] Fork install dependent: "), 1u);
}

TEST_F(ManagerEventsTest, CompanionForkItemIsTheCompanionMarkedForAForkInstall) {
  const struct {
    const wchar_t* id;
    const wchar_t* forkInstall;
    bool expected;
  } cases[] = {{L"10819", L"1", true}, {L"10819", L"", false}, {L"10601", L"1", false}};
  for (const auto& c : cases) {
    DependentItem item;
    item.ProductID = c.id;
    item.ForkInstall = c.forkInstall;
    mgr_->productConfig.Dependent = {DependentItem{}, item};
    mgr_->forkMode = true;  // not considered
    EXPECT_EQ(mgr_->HasCompanionForkItem(), c.expected);
  }
}

TEST_F(ManagerEventsTest, FillStatisticsWritesTheTasksResults) {
  EXPECT_FALSE(mgr_->FillStatistics());
  EXPECT_EQ(stats_.Get("downtime"), "0");

  DownTask& product = Task(kProductId, kTaskProduct);
  product.totalSize = 4000;
  product.downloadedSize = 4000;
  product.downloadStart = 1000;
  product.downloadEnd = 1100;
  product.installStart = 1200;
  product.installEnd = 1300;
  product.downloadState = kDownloaded;
  product.installState = kInstalled;
  product.speed = 777;
  product.packageVersion = L"5.2.1.7";
  DownTask& dotnet = Task(kDotNetTaskId, kTaskDotNet);
  dotnet.downloadState = kDownloadFailed;
  dotnet.downloadError = 11;
  dotnet.downloadStart = 900;
  dotnet.downloadEnd = 1000;
  dotnet.downloadedSize = 1000;
  DownTask& dependent = Task(10601, kTaskDependent);
  dependent.downloadStart = 950;
  dependent.downloadEnd = 1050;
  dependent.installStart = 1250;  // still installing
  dependent.installState = kInstalling;
  dependent.installResult = -1;
  dependent.downloadedSize = 1000;

  EXPECT_TRUE(mgr_->FillStatistics());
  const std::map<std::string, std::string> expected = {
      {"packagesize", "4000"},
      {"downstart", "1000"},
      {"downend", "1100"},
      {"installstart", "1200"},
      {"installend", "1300"},
      {"downstatus", "3"},
      {"downcode", "0"},
      {"installstatus", "3"},
      {"installcode", "0"},
      {"prodcutver", "5.2.1.7"},
      {"xmlprodcutver", "5.2.1.0"},
      {"dotnetdownstate", "2"},
      {"dotnetdowncode", "11"},
      {"dotnetinstallstate", "0"},
      {"dotnetinstallcode", "0"},
      {"downtime", "200"},
      {"installtime", "100"},
      // 6000 bytes over 200 s, not the product task's own speed.
      {"downspeed", "30"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(stats_.Get(key), value) << key;
  const BindTaskStat record = stats_.TaskRecord(10601);
  EXPECT_EQ(record.downStart, 950);
  EXPECT_EQ(record.downEnd, 1050);
  EXPECT_EQ(record.installStart, 1250);
  EXPECT_EQ(record.installEnd, 0);

  // The fork copy reports its dependent as its product (the last such task
  // wins) and keeps no dependent records.
  RunStats forkStats;
  KivMgr fork(ManagerServices{&forkStats, events_.get()});
  fork.forkMode = true;
  for (DownTask* task : mgr_->tasks.All()) fork.tasks.Add(*task);
  EXPECT_TRUE(fork.FillStatistics());
  EXPECT_EQ(forkStats.Get("downstart"), "950");
  EXPECT_EQ(forkStats.Get("installstatus"), "1");
  EXPECT_EQ(forkStats.Get("installcode"), "4294967295");
  EXPECT_EQ(forkStats.Get("dotnetdowncode"), "11");
  EXPECT_EQ(forkStats.TaskRecord(10601), BindTaskStat{});
}

}  // namespace
}  // namespace manager_testing
