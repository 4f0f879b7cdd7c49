// Real downloads through the manager's tasks and the download engine against
// a package host on loopback: what the window hears, what the statistics
// and the collector receive, the log uploads of failures, and the window's
// stop and retry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/run_config_file.h"
#include "engine/md5.h"
#include "manager/manager_test_fixture.h"

namespace manager_testing {
namespace {

using platform::testing::GeneratedBytes;
using platform::testing::HttpFault;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

constexpr int kDependentId = 10601;

class ManagerDownloadTest : public ManagerTest {
 protected:
  std::string Saved(const std::string& name) {
    std::string bytes;
    platform::ReadWholeFile(Scratch() + Utf8ToWide(name), &bytes);
    return bytes;
  }
};

TEST_F(ManagerDownloadTest, DownloadsReachTheWindowTheStatisticsAndTheCollector) {
  const std::string product = GeneratedBytes(700 * 1024, 1);
  const std::string dependent = GeneratedBytes(300 * 1024, 2);
  const std::string productMd5 = ns_VYN::Md5HexUpper(product);
  packages_.Serve("/inkwell_setup.exe", product);
  packages_.Serve("/addon.exe", dependent);
  DownTask& main = AddTask(kProductId, kTaskProduct, "/inkwell_setup.exe", "0123456789ABCDEF," + productMd5);
  DownTask& optional = AddTask(kDependentId, kTaskDependent, "/addon.exe", "", false);

  mgr_->StartDownTask(kTaskDependent);
  mgr_->StartDownTask(kTaskProduct);
  EXPECT_EQ(mgr_->runConfig.Get(&RunConfig::Status), L"1");
  ASSERT_TRUE(window_.WaitForFinished(2));

  EXPECT_THAT(window_.Finished(), UnorderedElementsAre(std::pair{kProductId, 0}, std::pair{kDependentId, 0}));
  const auto progress = window_.ProgressReports();
  ASSERT_FALSE(progress.empty());
  for (const auto& report : progress) {
    EXPECT_EQ(report.taskCount, 2);
    EXPECT_LE(report.done, report.total);
  }
  const int64_t allBytes = static_cast<int64_t>(product.size() + dependent.size());
  EXPECT_EQ(progress.back().total, allBytes);
  EXPECT_EQ(progress.back().done, allBytes);
  EXPECT_EQ(progress.back().withProgress, 2);

  for (DownTask* task : {&main, &optional}) {
    EXPECT_EQ(task->downloadState, kDownloaded);
    EXPECT_EQ(task->downloadError, 0);
    EXPECT_EQ(task->downloadedSize.Get(), task->totalSize.Get());
    EXPECT_GT(task->downloadStart, 0);
    EXPECT_GE(task->downloadEnd, task->downloadStart);
    EXPECT_GT(task->threadCount, 0);
  }
  EXPECT_EQ(main.totalSize, static_cast<int64_t>(product.size()));
  EXPECT_EQ(main.fullPath.Get(), Scratch() + L"inkwell_setup.exe");
  EXPECT_EQ(Saved("inkwell_setup.exe"), product);
  EXPECT_EQ(Saved("addon.exe"), dependent);
  EXPECT_TRUE(mgr_->matchedDigests.Contains(kProductId));
  EXPECT_FALSE(mgr_->matchedDigests.Contains(kDependentId));

  // The product's temporary file is kept for a later start.
  std::string document;
  ASSERT_TRUE(platform::ReadWholeFile(mgr_->runConfigPath, &document));
  RunConfig written;
  std::string error;
  ASSERT_TRUE(ReadRunConfigDocument(document, &written, &error)) << error;
  EXPECT_EQ(written.TmpPackagePath, Scratch() + L"inkwell_setup.exe.~P2S");

  EXPECT_EQ(stats_.Get("downpackagemd5"), productMd5);
  auto sent = SentStatistics();
  EXPECT_THAT(sent["remark1"], HasSubstr("{\"filemd5_10527\":\"" + productMd5 + "\"}"));
  EXPECT_THAT(sent["remark1"], HasSubstr("{\"matchmd5_10527\":1}"));
  EXPECT_THAT(sent["remark1"], Not(HasSubstr("_10601")));
  EXPECT_EQ(sent["cdniplist"], "127.0.0.2");
  EXPECT_THAT(sent["cdnurllist"], HasSubstr(packages_.Url("/inkwell_setup.exe")));
  EXPECT_THAT(sent["cdnurllist"], HasSubstr(packages_.Url("/addon.exe")));

  const auto begins = Named(CollectedUpTo("test_marker"), "downloader_download");
  ASSERT_EQ(begins.size(), 2u);
  std::set<std::string> types;
  for (const auto& event : begins) {
    types.insert(event.properties.at("type"));
    EXPECT_EQ(event.properties.at("state"), "begin");
    EXPECT_EQ(event.properties.at("domain"), "127.0.0.2:" + std::to_string(packages_.Port()));
    EXPECT_EQ(event.properties.at("resumedown"), "0");
    EXPECT_EQ(event.properties.at("times"), "1");
  }
  EXPECT_EQ(types, (std::set<std::string>{"product", "depend"}));
  EXPECT_TRUE(LogReportRemarks().empty());
  EXPECT_EQ(LogCount("[INFO] KivMgr StartDownTask: 10527, " + WideToAnsi(Scratch()) + ", 5.2.1.0, 0123456789ABCDEF," +
                     productMd5 + "\r\n"),
            1u);
}

TEST_F(ManagerDownloadTest, FailuresUploadTheLogOncePerCodeAndAnOptionalDependentNeverFailsTheRun) {
  HttpFault missing;
  missing.status = 404;
  for (const char* path : {"/inkwell_setup.exe", "/dotnet.exe", "/addon.exe"}) packages_.Serve(path, "x", missing);
  DownTask& main = AddTask(kProductId, kTaskProduct, "/inkwell_setup.exe");
  DownTask& dotnet = AddTask(kDotNetTaskId, kTaskDotNet, "/dotnet.exe");
  AddTask(kDependentId, kTaskDependent, "/addon.exe", "", false);

  for (int kind : {kTaskDotNet, kTaskDependent, kTaskProduct}) mgr_->StartDownTask(kind);
  ASSERT_TRUE(window_.WaitForFinished(3));

  const int code = main.downloadError;
  EXPECT_NE(code, 0);
  EXPECT_EQ(dotnet.downloadError, code);
  EXPECT_EQ(main.downloadState, kDownloadFailed);
  EXPECT_EQ(window_.ResultOf(kProductId), code);
  EXPECT_EQ(window_.ResultOf(kDotNetTaskId), code);
  // The dependent's failure is recorded for the report, not shown as one.
  EXPECT_EQ(window_.ResultOf(kDependentId), 0);
  EXPECT_EQ(stats_.TaskRecord(kDependentId).downError, code);
  // Two mandatory tasks failed alike: one upload, two counted.
  EXPECT_EQ(LogReportRemarks(), std::vector<std::string>{"download err=" + std::to_string(code)});
  EXPECT_EQ(mgr_->errorCounts.Occurrences(code + kDownloadErrorKeyBase), 2);
  EXPECT_EQ(LogCount("[INFO] auto report error log, remark=["), 1u);
}

// A retry keeps the expected digest: after a mismatch (11) a file of the
// right size but other content must not be accepted and run elevated.
TEST_F(ManagerDownloadTest, StopCancelsADownloadAndARetryFetchesItAgainWithTheSameDigest) {
  const std::string product = GeneratedBytes(2 * 1024 * 1024, 3);
  const std::string tampered = GeneratedBytes(2 * 1024 * 1024, 4);
  auto stall = std::make_shared<std::atomic<bool>>(true);
  auto body = std::make_shared<std::string>(tampered);
  packages_.Handle("/inkwell_setup.exe", [=](const HttpRequestRecord& request) {
    HttpReply reply;
    reply.body = *body;
    if (request.method == "GET" && *stall) reply.fault.stallAfter = 1024;
    return reply;
  });
  const std::wstring digest = Utf8ToWide(ns_VYN::Md5HexUpper(product));
  DownTask& main = AddTask(kProductId, kTaskProduct, "/inkwell_setup.exe", WideToUtf8(digest));
  mgr_->StartDownTask(kTaskProduct);
  ASSERT_TRUE(WaitUntil([&] { return main.downloadedSize > 0; }));

  mgr_->StopDownTasks();
  ASSERT_TRUE(window_.WaitForFinished(1));
  EXPECT_EQ(window_.ResultOf(kProductId), 13);
  EXPECT_TRUE(platform::FileExists(Scratch() + L"inkwell_setup.exe.~P2S"));

  // The host now serves a file of the right size with other bytes.
  *stall = false;
  main.downloadRetryCount.Increment();
  mgr_->RedownloadTask(kProductId);
  EXPECT_EQ(main.md5List.Get(), digest);
  ASSERT_TRUE(window_.WaitForFinished(2));
  EXPECT_EQ(window_.ResultOf(kProductId), 11);
  EXPECT_FALSE(platform::FileExists(Scratch() + L"inkwell_setup.exe"));

  // And the right one once it serves the package again.
  *body = product;
  main.downloadRetryCount.Increment();
  mgr_->RedownloadTask(kProductId);
  ASSERT_TRUE(window_.WaitForFinished(3));
  EXPECT_EQ(window_.ResultOf(kProductId), 0);
  EXPECT_EQ(Saved("inkwell_setup.exe"), product);
  EXPECT_EQ(main.downloadState, kDownloaded);
  EXPECT_EQ(main.downloadError, 0);
  EXPECT_TRUE(main.forceInstall);
}

TEST_F(ManagerDownloadTest, ShutdownEndsTheDownloadsUnderWayBeforeItReturns) {
  HttpFault stall;
  stall.stallAfter = 1024;
  stall.onlyMethod = "GET";
  packages_.Serve("/inkwell_setup.exe", GeneratedBytes(2 * 1024 * 1024, 5), stall);
  DownTask& main = AddTask(kProductId, kTaskProduct, "/inkwell_setup.exe");
  mgr_->StartDownTask(kTaskProduct);
  ASSERT_TRUE(WaitUntil([&] { return main.downloadedSize > 0; }));

  mgr_->ShutdownEngine();
  EXPECT_EQ(window_.ResultOf(kProductId), 13);
  EXPECT_EQ(main.downloadState, kDownloadFailed);
  // Nothing is downloaded any more.
  mgr_->RedownloadTask(kProductId);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(main.downloadStart, 0);
  EXPECT_EQ(main.downloadState, kDownloadNew);
  EXPECT_EQ(window_.Finished().size(), 1u);
}

TEST_F(ManagerDownloadTest, ARetryOfAMatchedPackageThatIsStillThereOnlyInstallsItAgain) {
  const std::string product = GeneratedBytes(200 * 1024, 4);
  packages_.Serve("/inkwell_setup.exe", product);
  DownTask& main = AddTask(kProductId, kTaskProduct, "/inkwell_setup.exe", ns_VYN::Md5HexUpper(product));
  mgr_->StartDownTask(kTaskProduct);
  ASSERT_TRUE(window_.WaitForFinished(1));
  ASSERT_TRUE(mgr_->matchedDigests.Contains(kProductId));
  main.installState = kInstallFailed;
  main.installResult = 1603;
  main.downloadStart = 1;  // a new download would move it

  mgr_->RedownloadTask(kProductId);
  EXPECT_EQ(main.installState, kInstallNotRun);
  EXPECT_EQ(main.installResult, 1603);
  EXPECT_EQ(main.downloadState, kDownloaded);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(main.downloadStart, 1);
  EXPECT_EQ(window_.Finished().size(), 1u);

  // Once the package is gone the retry downloads it again.
  ASSERT_TRUE(platform::DeleteFileAt(main.fullPath.Get()));
  mgr_->RedownloadTask(kProductId);
  EXPECT_FALSE(mgr_->matchedDigests.Contains(kProductId));
  ASSERT_TRUE(window_.WaitForFinished(2));
  EXPECT_EQ(window_.ResultOf(kProductId), 0);
  EXPECT_GT(main.downloadStart, 1);
  EXPECT_EQ(Saved("inkwell_setup.exe"), product);
}

}  // namespace
}  // namespace manager_testing
