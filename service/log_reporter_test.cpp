// The log report and the support ticket against two loopback servers: every
// request as the server received it (headers, the uploaded part's name, file
// name and bytes, the report bodies), the host fallback of uploads, which
// files may leave the machine and how much of each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "engine/multipart_test_support.h"
#include "platform/files.h"
#include "service/error_log_report.h"
#include "service/log_reporter.h"
#include "system/deployment.h"
#include "service/service_servers_fixture.h"
#include "service/support_reporter.h"
#include "system/client_sign.h"
#include "system/log.h"
#include "system/simple_log.h"
#include "system/text_convert.h"
#include "system/version.h"

namespace {

using ns_VYN::testing::FormPart;
using platform::testing::GeneratedBytes;
using platform::testing::HttpReply;
using platform::testing::HttpRequestRecord;
using ::testing::HasSubstr;
using ::testing::Not;

// Request paths the reporters use; the fixture answers each one on the primary server.
const std::string kTokenPath = "/v3/user/client/token";
const std::string kLogUpload = "/v1/product/downloader/upload-log-file";
const std::string kWhiteList = "/v1/product/logs/whitelist";
const std::string kLogReport = "/v1/product/logs/report";
const std::string kTicketUpload = "/v1/crm/ticket/file/upload";
const std::string kTickets = "/v1/support/tickets";
// A success envelope whose data is an empty object.
const std::string kOk = R"({"code":0,"data":{}})";
// Made only of characters IsPlainToken accepts, so it is expected unchanged in every Authorization
// header.
const std::string kToken = "tok.EN-1";

// Parses a multipart body and expects exactly one part; an empty FormPart comes back when none was
// parsed, so callers never index an empty vector.
FormPart OnlyPart(const HttpRequestRecord& request) {
  std::vector<FormPart> parts;
  EXPECT_TRUE(ns_VYN::testing::ParseFormParts(request.headers.at("content-type"), request.body, &parts));
  EXPECT_EQ(parts.size(), 1u);
  return parts.empty() ? FormPart() : parts[0];
}

// Keeps the server's order, which the tests use to pair uploads with the files sent.
std::vector<HttpRequestRecord> RequestsTo(const std::vector<HttpRequestRecord>& all, const std::string& path) {
  std::vector<HttpRequestRecord> matching;
  for (const auto& request : all) {
    if (request.path == path) matching.push_back(request);
  }
  return matching;
}

class ReporterTest : public ServiceServersTest {
 protected:
  // Makes a log folder and a package folder under the scratch area, with setup.log as the recorded
  // package log, and answers every service path on the primary with success. Each upload answer
  // carries the next file_id (1, 2, 3), so a report's files array shows which uploads it lists and
  // in what order.
  void SetUp() override {
    ServiceServersTest::SetUp();
    // The folder paths end in a backslash because SendLogs appends "twKIV.log" to the log folder
    // directly.
    logFolder_ = Scratch() + L"logs\\";
    packageFolder_ = Scratch() + L"pkg\\";
    ASSERT_TRUE(platform::CreateDirectoryAt(logFolder_));
    ASSERT_TRUE(platform::CreateDirectoryAt(packageFolder_));
    scope_.logFolder = logFolder_;
    scope_.packageLog = packageFolder_ + L"setup.log";
    // Computed the same way the reporter's constructor does, so headers and bodies can be compared
    // with what it sends.
    sign_ = WideToUtf8(GetClientSign(L"Tarnwick"));
    selfVersion_ = WideToUtf8(GetSelfVersion());
    primary_.Serve(kTokenPath, R"({"code":0,"data":{"access_token":")" + kToken + R"("}})");
    for (const std::string& path : {kLogUpload, kTicketUpload}) {
      primary_.Handle(path, [this](const HttpRequestRecord&) {
        HttpReply reply;
        reply.body = R"({"code":0,"data":{"file_id":)" + std::to_string(++uploads_) + "}}";
        return reply;
      });
    }
    for (const std::string& path : {kWhiteList, kLogReport, kTickets}) primary_.Serve(path, kOk);
  }
  void Write(const std::wstring& path, const std::string& bytes) { ASSERT_TRUE(platform::WriteWholeFile(path, bytes)); }

  std::wstring logFolder_, packageFolder_;
  LogUploadScope scope_;
  std::string sign_, selfVersion_;
  // Shared by the upload handlers and the test body; a test that checks file_ids resets it first.
  std::atomic<int> uploads_{0};
};

TEST_F(ReporterTest, ErrorLogReportUploadsEachLogThenWhiteListsAndReportsThem) {
  const std::string mainLog = "[2026-12-12 9:00:01] 12 - [INFO] start.\r\n";
  const std::string packageLog = "package line\r\n";
  // Built with an explicit length so the NUL byte stays inside; the upload must carry these binary
  // bytes unchanged.
  const std::string subLog = std::string("sub\0pack\xff", 9);
  Write(logFolder_ + L"twKIV.log", mainLog);
  Write(packageFolder_ + L"setup.log", packageLog);
  Write(packageFolder_ + L"setup.SubPack2.log", subLog);  // SubPack1 and SubPack3 do not exist

  // In declaration order: product id, product version, remark, recorded package log, and
  // includePackageLog set, so the package log and its siblings go too.
  ErrorLogReport report{"8998", "5.2.1.0", "install err=1603", packageFolder_ + L"setup.log", true};
  EXPECT_TRUE(SendErrorLogReport(report, scope_));

  std::vector<HttpRequestRecord> requests = primary_.Requests();
  std::vector<std::string> order;
  for (const auto& request : requests) order.push_back(request.path);
  // One token request, three uploads (main log, package log, the one existing sibling), then white
  // list and report, all on the primary.
  EXPECT_EQ(order, (std::vector<std::string>{kTokenPath, kLogUpload, kLogUpload, kLogUpload, kWhiteList, kLogReport}));
  EXPECT_EQ(fallback_.RequestCount(), 0);
  ASSERT_EQ(requests.size(), 6u);

  EXPECT_EQ(requests[0].headers["x-prod-id"], "14424");
  EXPECT_EQ(requests[0].headers["x-prod-ver"], selfVersion_);
  EXPECT_EQ(requests[0].headers["x-client-sn"], sign_);

  const std::vector<std::pair<std::string, std::string>> files = {
      {"twKIV.log", mainLog}, {"setup.log", packageLog}, {"setup.SubPack2.log", subLog}};
  for (size_t i = 0; i < files.size(); ++i) {
    const HttpRequestRecord& upload = requests[1 + i];
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.version, "HTTP/1.0");
    // Exactly these headers and no more, so any header added to uploads shows up here.
    EXPECT_EQ(OwnHeaderNames(upload),
              (std::set<std::string>{"authorization", "content-type", "x-app-key", "x-client-type", "x-lang",
                                     "x-client-sn", "x-prod-id", "x-prod-ver"}));
    EXPECT_EQ(upload.headers.at("authorization"), "Bearer " + kToken);
    EXPECT_THAT(upload.headers.at("content-type"), HasSubstr("multipart/form-data; boundary="));
    EXPECT_EQ(upload.headers.at("x-app-key"), deployment::kAppKey);
    EXPECT_EQ(upload.headers.at("x-client-type"), "1");
    EXPECT_EQ(upload.headers.at("x-lang"), "en-us");
    EXPECT_EQ(upload.headers.at("x-client-sn"), sign_);
    // Uploads carry the service product id but the report's product version, since X-Prod-Ver
    // comes from productVersion_.
    EXPECT_EQ(upload.headers.at("x-prod-id"), "14424");
    EXPECT_EQ(upload.headers.at("x-prod-ver"), "5.2.1.0");
    FormPart part = OnlyPart(upload);
    EXPECT_EQ(part.name, "file");
    EXPECT_EQ(part.fileName, files[i].first);
    EXPECT_EQ(part.bytes, files[i].second) << files[i].first;
  }

  // cJSON keeps insertion order, so both bodies start with client_sign, pid and version, and pid
  // is the number 14424 read by IdNumber.
  const std::string identity = "{\"client_sign\":\"" + sign_ + "\",\"pid\":14424,\"version\":\"" + selfVersion_ + "\"";
  for (size_t i : {4u, 5u}) {
    EXPECT_EQ(OwnHeaderNames(requests[i]), (std::set<std::string>{"authorization", "content-type"}));
    EXPECT_EQ(requests[i].headers["authorization"], "Bearer " + kToken);
    EXPECT_EQ(requests[i].headers["content-type"], "application/json");
    EXPECT_EQ(requests[i].version, "HTTP/1.0");
  }
  EXPECT_EQ(requests[4].body, identity + "}");
  // The file_ids 1, 2, 3 are the fixture's upload counter, in the order the uploads were accepted.
  EXPECT_EQ(requests[5].body, identity +
                                  ",\"type\":2,\"remark\":\"install err=1603\",\"files\":"
                                  "[{\"file_id\":1},{\"file_id\":2},{\"file_id\":3}]}");
  EXPECT_THAT(LogText(), HasSubstr("[INFO] auto report error log, remark=[install err=1603]."));
  EXPECT_THAT(LogText(), HasSubstr("[INFO] auto report error log, result=[1]."));
}

TEST_F(ReporterTest, OnlyExistingLogsOfTheRunAreUploaded) {
  struct Case {
    const char* name;
    bool mainLog;
    std::vector<std::wstring> packageFiles;  // written in the package folder
    bool include;
    std::wstring passedPackageLog;  // empty: the recorded one
    std::vector<std::string> uploaded;
  };
  // The expected lists stop at setup.log and its SubPack1 to SubPack3 siblings, so SubPack4 and
  // other.log are written but stay behind. A passed package log that is not the recorded setup.log
  // is refused while the main log still goes.
  const std::vector<Case> cases = {
      {"package log left out", true, {L"setup.log", L"setup.SubPack1.log"}, false, L"", {"twKIV.log"}},
      {"all candidates",
       true,
       {L"setup.log", L"setup.SubPack1.log", L"setup.SubPack2.log", L"setup.SubPack3.log", L"setup.SubPack4.log",
        L"other.log"},
       true,
       L"",
       {"twKIV.log", "setup.log", "setup.SubPack1.log", "setup.SubPack2.log", "setup.SubPack3.log"}},
      {"no main log", false, {L"setup.SubPack3.log"}, true, L"", {"setup.SubPack3.log"}},
      {"a package log that is not the recorded one", true, {L"other.log"}, true, L"other.log", {"twKIV.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty folders, so no file from an earlier case can be uploaded.
    for (const std::wstring& folder : {logFolder_, packageFolder_}) {
      std::vector<platform::DirEntry> entries;
      ASSERT_TRUE(platform::ListDirectory(folder, &entries));
      for (const auto& entry : entries) platform::DeleteFileAt(folder + entry.name);
    }
    if (c.mainLog) Write(logFolder_ + L"twKIV.log", "main");
    for (const std::wstring& name : c.packageFiles) Write(packageFolder_ + name, WideToUtf8(name));
    primary_.ClearRecords();

    std::wstring passed = packageFolder_ + (c.passedPackageLog.empty() ? L"setup.log" : c.passedPackageLog);
    CLogReporter reporter;
    reporter.SetUploadScope(scope_);
    // Every case has at least one accepted upload, so Report runs and the send succeeds even with
    // the main log or the package log missing.
    EXPECT_TRUE(reporter.SendLogs(c.include ? passed : std::wstring()));
    std::vector<std::string> names;
    for (const auto& upload : RequestsTo(primary_.Requests(), kLogUpload)) names.push_back(OnlyPart(upload).fileName);
    EXPECT_EQ(names, c.uploaded);
  }
  // Logged by the refusal of other.log in the last case.
  EXPECT_THAT(LogText(), HasSubstr("other.log] is not a log of this run, not sent."));
}

// A failed primary moves each upload, unchanged, to the fallback host once.
TEST_F(ReporterTest, AnUploadTheServiceRefusesIsRepeatedOnTheFallbackHost) {
  // A refusing code, an envelope without a code and a non-JSON page; each is expected to move the
  // upload to the fallback.
  const std::vector<std::string> primaryAnswers = {R"({"code":401,"msg":"expired"})", R"({"data":{"file_id":9}})",
                                                   "<html><body>502 Bad Gateway</body></html>"};
  Write(logFolder_ + L"twKIV.log", "main log bytes");
  for (const std::string& answer : primaryAnswers) {
    SCOPED_TRACE(answer);
    primary_.Serve(kLogUpload, answer);
    // The fallback's file_id is a string, so the report's files array shows that the fallback's
    // answer was the one kept.
    fallback_.Serve(kLogUpload, R"({"code":0,"data":{"file_id":"f"}})");
    primary_.ClearRecords();
    fallback_.ClearRecords();
    // Only the log written in this iteration is searched for the host switch warning.
    size_t logBefore = LogText().size();

    CLogReporter reporter;
    reporter.SetUploadScope(scope_);
    EXPECT_TRUE(reporter.SendLogs(std::wstring()));

    auto first = RequestsTo(primary_.Requests(), kLogUpload);
    auto second = RequestsTo(fallback_.Requests(), kLogUpload);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(OnlyPart(second[0]).bytes, "main log bytes");
    // The repeated upload must carry the same identity headers as the first attempt.
    for (const char* header : {"authorization", "x-app-key", "x-client-sn", "x-prod-id", "x-prod-ver", "x-lang"}) {
      EXPECT_EQ(second[0].headers[header], first[0].headers[header]) << header;
    }
    // The token, white list and report requests stay on the primary.
    EXPECT_EQ(fallback_.RequestCount(), 1) << "only the upload moved";
    auto reports = RequestsTo(primary_.Requests(), kLogReport);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0].body, HasSubstr(R"("files":[{"file_id":"f"}])"));
    EXPECT_THAT(LogText().substr(logBefore), HasSubstr("[WARN] switch host domain."));
  }
}

TEST_F(ReporterTest, FailuresOfTheServiceStopWhatTheyMustAndNoMore) {
  Write(logFolder_ + L"twKIV.log", "main");

  // A refused white list: the report still goes.
  primary_.Serve(kWhiteList, R"({"code":5,"msg":"no"})");
  // Both hosts give the same refusal, whichever one the request ends on.
  fallback_.Serve(kWhiteList, R"({"code":5,"msg":"no"})");
  {
    CLogReporter reporter;
    reporter.SetUploadScope(scope_);
    EXPECT_TRUE(reporter.SendLogs(std::wstring()));
  }
  // The white list refusal is only logged, so the report is still posted once.
  EXPECT_EQ(primary_.RequestCount(kLogReport), 1);
  EXPECT_THAT(LogText(), HasSubstr("[ERROR] add white list failed! code=[5]."));

  // A refused report is the result.
  primary_.Serve(kLogReport, R"({"code":7,"msg":"later"})");
  fallback_.Serve(kLogReport, R"({"code":7,"msg":"later"})");
  {
    CLogReporter reporter;
    reporter.SetUploadScope(scope_);
    EXPECT_FALSE(reporter.SendLogs(std::wstring()));
  }
  EXPECT_THAT(LogText(), HasSubstr(R"([ERROR] log_reports failed! result=[{"code":7,"msg":"later"}])"));

  // Every upload refused on both hosts: no report.
  primary_.ClearRecords();
  // The report refusal from the previous step stays served but is never reached: with no accepted
  // upload, Report returns false before any post.
  primary_.Serve(kLogUpload, R"({"code":3})");
  fallback_.Serve(kLogUpload, R"({"code":3})");
  {
    CLogReporter reporter;
    reporter.SetUploadScope(scope_);
    EXPECT_FALSE(reporter.SendLogs(std::wstring()));
  }
  EXPECT_EQ(primary_.RequestCount(kWhiteList) + primary_.RequestCount(kLogReport), 0);
  EXPECT_THAT(LogText(), HasSubstr(R"([ERROR] upload log, result=[{"code":3}])"));

  // No token: nothing is uploaded.
  primary_.ClearRecords();
  fallback_.ClearRecords();
  // Both hosts are made to give no token, so SendLogs stops before the first upload.
  primary_.Serve(kTokenPath, R"({"code":401})");
  fallback_.Serve(kTokenPath, "");
  {
    CLogReporter reporter;
    reporter.SetUploadScope(scope_);
    EXPECT_FALSE(reporter.SendLogs(std::wstring()));
  }
  EXPECT_EQ(primary_.RequestCount(kLogUpload) + fallback_.RequestCount(kLogUpload), 0);
  EXPECT_THAT(LogText(), HasSubstr("[ERROR] send file failed! not init."));
}

TEST_F(ReporterTest, ALogLongerThanTheBoundArrivesCutFromTheFront) {
  const std::string whole = GeneratedBytes(5000, 3);
  struct Case {
    size_t size;
    bool cut;
  } cases[] = {{0, false}, {999, false}, {1000, false}, {1001, true}, {5000, true}};
  scope_.maxFileBytes = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string content = whole.substr(0, c.size);
    Write(logFolder_ + L"twKIV.log", content);
    primary_.ClearRecords();
    size_t logBefore = LogText().size();
    CLogReporter reporter;
    reporter.SetUploadScope(scope_);
    EXPECT_TRUE(reporter.SendLogs(std::wstring()));
    auto uploads = RequestsTo(primary_.Requests(), kLogUpload);
    ASSERT_EQ(uploads.size(), 1u);
    std::string expected = c.size > 1000 ? content.substr(c.size - 1000) : content;
    EXPECT_TRUE(OnlyPart(uploads[0]).bytes == expected);
    // KiloBytes rounds 1000 bytes down to [0] KB; the warning appears only for the cut cases.
    EXPECT_EQ(LogText().substr(logBefore).find("only its last [0] KB are sent") != std::string::npos, c.cut);
  }
}

TEST_F(ReporterTest, AFileOutsideTheScopeOrMissingIsNotSent) {
  Write(logFolder_ + L"twKIV.log", "main");
  Write(Scratch() + L"secret.txt", "secret");
  struct Case {
    std::wstring path;
    bool sent;
  };
  // The main log, a file beside the log folder, the same file reached through "..", a missing log
  // inside the folder, and a bare relative name; only the first may be sent.
  const std::vector<Case> cases = {
      {logFolder_ + L"twKIV.log", true},
      {Scratch() + L"secret.txt", false},
      {logFolder_ + L"..\\secret.txt", false},
      {logFolder_ + L"missing.log", false},
      {L"secret.txt", false},
  };
  for (const Case& c : cases) {
    primary_.ClearRecords();
    CLogReporter reporter;
    reporter.SetUploadScope(scope_);
    // UploadFile is called without SendLogs, so no token is fetched and the header is just "Bearer
    // "; the loopback handler accepts it regardless.
    EXPECT_EQ(reporter.UploadFile(c.path), c.sent) << WideToUtf8(c.path);
    EXPECT_EQ(primary_.RequestCount(kLogUpload), c.sent ? 1 : 0) << WideToUtf8(c.path);
  }
  // At least one refused case got as far as opening the file and failed there.
  EXPECT_THAT(LogText(), HasSubstr("[ERROR] upload log, can not read file=["));
}

// The installer's own log is open for writing while it is sent.
TEST_F(ReporterTest, TheMainLogIsSentWhileTheLoggerWritesIt) {
  // The fixture's main log file is opened for writing and made the active logger, so it is being
  // written while the reporter opens it with every share mode.
  simpleLog mainLog(WideToAnsi(logFolder_ + L"twKIV.log"));
  mainLog.Open();
  InstallLogger(&mainLog);
  Log(3, "[INFO] before the report.");
  CLogReporter reporter;
  reporter.SetUploadScope(scope_);
  bool sent = reporter.SendLogs(std::wstring());
  // The fixture's logger comes back before the assertions, so an ASSERT that returns early does
  // not leave the local mainLog installed.
  InstallLogger(logger_.get());
  EXPECT_TRUE(sent);
  auto uploads = RequestsTo(primary_.Requests(), kLogUpload);
  ASSERT_EQ(uploads.size(), 1u);
  // The line logged just before the send must be among the uploaded bytes.
  EXPECT_THAT(OnlyPart(uploads[0]).bytes, HasSubstr("[INFO] before the report."));
}

TEST_F(ReporterTest, SupportTicketCarriesTheContactAsEmailOrMobile) {
  Write(logFolder_ + L"twKIV.log", "main");
  Write(packageFolder_ + L"setup.log", "package");
  struct Case {
    std::wstring contact;
    std::string kind;
  } cases[] = {{L"user@example.com", "email"}, {L"13800138000", "mobile"}};
  for (const Case& c : cases) {
    primary_.ClearRecords();
    // File ids restart at 1 for each case, matching the expected attachment list.
    uploads_ = 0;
    CSupportReporter reporter;
    reporter.SetUploadScope(scope_);
    reporter.SetProductId("10819");
    reporter.SetProductVersion("3.1.0.2");
    // The contents hold a newline and non-ASCII letters; the ticket body must show the newline
    // escaped and each é as its UTF-8 bytes.
    EXPECT_TRUE(reporter.SetContact(L"KIV Install Failed", L"install code 1603\n\u00e9t\u00e9", c.contact));
    EXPECT_TRUE(reporter.SendLogs(packageFolder_ + L"setup.log"));

    auto uploads = RequestsTo(primary_.Requests(), kTicketUpload);
    // The main log, then the package log.
    ASSERT_EQ(uploads.size(), 2u);
    // Ticket uploads carry only the token and the content type, none of the identification headers
    // of log uploads.
    EXPECT_EQ(OwnHeaderNames(uploads[0]), (std::set<std::string>{"authorization", "content-type"}));
    EXPECT_EQ(uploads[0].headers.at("authorization"), "Bearer " + kToken);
    EXPECT_EQ(OnlyPart(uploads[1]).fileName, "setup.log");
    EXPECT_EQ(OnlyPart(uploads[1]).bytes, "package");
    auto tickets = RequestsTo(primary_.Requests(), kTickets);
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(tickets[0].headers["content-type"], "application/json");
    std::string contact = WideToUtf8(c.contact);
    // product_id and product_version are the values set on the reporter above; the attachments are
    // the two upload ids in upload order.
    EXPECT_EQ(tickets[0].body,
              "{\"title\":\"KIV Install Failed\",\"contents\":\"install code 1603\\n\xc3\xa9t\xc3\xa9\","
              "\"contact_type\":\"" +
                  c.kind + "\",\"" + c.kind + "\":\"" + contact +
                  "\",\"product_id\":10819,\"product_version\":\"3.1.0.2\","
                  "\"ticket_form_id\":10310875932697,\"attachment\":[{\"file_id\":1},{\"file_id\":2}]}");
  }
  EXPECT_THAT(LogText(), HasSubstr("[INFO] contact: user@example.com"));
  EXPECT_THAT(LogText(), HasSubstr("[INFO] report support."));
}

TEST_F(ReporterTest, ATicketWhoseUploadsAllFailedIsNotFiled) {
  Write(logFolder_ + L"twKIV.log", "main");
  // The primary refuses and the fallback answers with nothing, so no upload is accepted.
  primary_.Serve(kTicketUpload, R"({"code":500})");
  fallback_.Serve(kTicketUpload, "");
  CSupportReporter reporter;
  reporter.SetUploadScope(scope_);
  reporter.SetContact(L"t", L"c", L"a@b");
  EXPECT_FALSE(reporter.SendLogs(std::wstring()));
  // The refused upload was repeated once on the fallback.
  EXPECT_EQ(fallback_.RequestCount(kTicketUpload), 1);
  EXPECT_EQ(primary_.RequestCount(kTickets) + fallback_.RequestCount(kTickets), 0);
  EXPECT_THAT(LogText(), HasSubstr("[INFO] report support."));
  // The support reporter is expected not to log the log reporter's upload error text.
  EXPECT_THAT(LogText(), Not(HasSubstr("[ERROR] upload log")));
}

}  // namespace
