/*
 * Carries the flow shared by the log-sending reporters. SendLogs fetches a token with the
 * installer's own identity, runs the subclass's Init, and collects the main log and the package
 * candidates. It asks the subclass's UploadFile for each existing file and hands the accepted
 * paths to Report. ReadUploadFile, TokenHeaders, UploadedData and IdNumber are helpers that
 * subclasses build their requests from. TokenHeaders reads the token SendLogs stored, so headers
 * built before SendLogs carry an empty bearer value.
 */
#include "service/base_reporter.h"

#include "platform/files.h"
#include "service/header_line.h"
#include "service/log_file_tail.h"
#include "service/service_token.h"
#include "system/client_sign.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "system/version.h"

namespace {

constexpr size_t kMaxIdDigits = 15;

// The text after the last slash or backslash, or the whole path when it has neither;
// "C:\logs\twKIV.log" gives "twKIV.log".
std::string LastStep(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return WideToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

}  // namespace

CBaseReporter::CBaseReporter()
    : clientSign_(WideToUtf8(GetClientSign(L"Tarnwick"))),
      productVersion_(WideToUtf8(GetSelfVersion())),
      installerVersion_(productVersion_),
      scope_(DefaultLogUploadScope()) {}

bool CBaseReporter::SendLogs(const std::wstring& packageLogPath) {
  // The token is asked for with installerVersion_, so SetProductVersion changes the uploads'
  // version but not the token request.
  accessToken_ = GetServiceToken(serviceProductId_, clientSign_, installerVersion_);
  initResult_ = Init();
  // A false Init and an empty token both stop the send before any file is read or uploaded.
  if (!initResult_ || accessToken_.empty()) {
    Log(1, "[ERROR] send file failed! not init.");
    return false;
  }
  std::vector<std::wstring> uploaded;
  // logFolder is joined without a separator, so the scope's folder must end with one.
  std::vector<std::wstring> files = {scope_.logFolder + L"twKIV.log"};
  for (const std::wstring& candidate : PackageLogCandidates(packageLogPath)) files.push_back(candidate);
  for (const std::wstring& file : files) {
    // Missing files are skipped quietly and a refused upload only drops that file; Report receives
    // just the accepted paths.
    if (platform::FileExists(file) && UploadFile(file)) uploaded.push_back(file);
  }
  return Report(uploaded);
}

bool CBaseReporter::ReadUploadFile(const std::wstring& localPath, std::string* fileName, std::string* bytes) const {
  if (!IsUploadAllowed(localPath, scope_)) {
    Log(1, "[ERROR] upload log, file=[%s] is not a log of this run, not sent.", WideToAnsi(localPath).c_str());
    return false;
  }
  bool cut = false;
  if (!ReadLogTail(localPath, scope_.maxFileBytes, bytes, &cut)) return false;
  *fileName = LastStep(localPath);
  return true;
}

std::vector<std::string> CBaseReporter::TokenHeaders(const char* contentType) const {
  return {HeaderLine("Authorization", "Bearer " + accessToken_), std::string("Content-Type: ") + contentType};
}

JsonPtr CBaseReporter::UploadedData(const std::vector<std::string>& answers) {
  JsonPtr files(cJSON_CreateArray());
  for (const std::string& answer : answers) {
    JsonPtr parsed = ParseServiceAnswer(answer);
    const cJSON* data = cJSON_GetObjectItemCaseSensitive(parsed.get(), "data");
    // Answers whose data is not an object are left out; the object is copied deeply so it outlives
    // the parsed answer.
    if (cJSON_IsObject(data)) cJSON_AddItemToArray(files.get(), cJSON_Duplicate(data, true));
  }
  return files;
}

double CBaseReporter::IdNumber(const std::string& id) {
  size_t digits = 0;
  while (digits < id.size() && digits < kMaxIdDigits && id[digits] >= '0' && id[digits] <= '9') ++digits;
  // "12345abc" keeps 5 digits and gives 12345, "abc" gives 0, and a 20-digit id keeps its first
  // 15, so stoll never sees a value it can not hold.
  return digits == 0 ? 0.0 : static_cast<double>(std::stoll(id.substr(0, digits)));
}
