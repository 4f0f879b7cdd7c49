/*
 * Implements the log report on top of CBaseReporter. UploadFile reads a file through the base's
 * scope check, posts it as multipart with the identification headers and keeps each accepted
 * answer. Report then puts the installer's identity on the white list and files one report. The
 * report's files array is built from those kept answers, not from the path list Report receives,
 * so it follows the order in which uploads were accepted.
 */
#include "service/log_reporter.h"

#include "service/header_line.h"
#include "service/json_text.h"
#include "system/deployment.h"
#include "service/service_post.h"
#include "service/service_upload.h"
#include "system/log.h"

bool CLogReporter::UploadFile(const std::wstring& localPath) {
  std::string fileName, bytes;
  if (!ReadUploadFile(localPath, &fileName, &bytes)) return false;
  std::vector<std::string> headers = TokenHeaders("multipart/form-data");
  headers.push_back(HeaderLine("X-App-Key", deployment::kAppKey));
  headers.push_back("X-Client-Type: 1");
  headers.push_back("X-Lang: en-us");
  headers.push_back(HeaderLine("X-Client-Sn", clientSign_));
  // X-Prod-Id stays the service product id, while X-Prod-Ver takes productVersion_, the value
  // SetProductVersion changes.
  headers.push_back(HeaderLine("X-Prod-Id", serviceProductId_));
  headers.push_back(HeaderLine("X-Prod-Ver", productVersion_));
  std::string answer = ServiceUpload("/v1/product/downloader/upload-log-file", headers, fileName, bytes);
  // A refused upload is logged and its answer is not kept, so it never reaches the report's files.
  if (ReadEnvelopeCode(answer) != 0) {
    Log(1, "[ERROR] upload log, result=[%s]", AnswerForLog(answer).c_str());
    return false;
  }
  uploadAnswers_.push_back(answer);
  return true;
}

bool CLogReporter::Report(const std::vector<std::wstring>& uploaded) {
  // With no accepted upload neither the white list nor the report is posted.
  if (uploaded.empty()) return false;
  const std::vector<std::string> headers = TokenHeaders("application/json");

  JsonPtr whiteList(cJSON_CreateObject());
  cJSON_AddStringToObject(whiteList.get(), "client_sign", clientSign_.c_str());
  // pid goes out as a JSON number read from the id text by IdNumber, so "14424" becomes 14424.
  cJSON_AddNumberToObject(whiteList.get(), "pid", IdNumber(serviceProductId_));
  cJSON_AddStringToObject(whiteList.get(), "version", installerVersion_.c_str());
  int code = ReadEnvelopeCode(ServicePostJson("/v1/product/logs/whitelist", headers, PrintedJson(whiteList.get())));
  // A refused white list is only logged; the report is still filed.
  if (code != 0) Log(1, "[ERROR] add white list failed! code=[%d].", code);

  JsonPtr report(cJSON_CreateObject());
  cJSON_AddStringToObject(report.get(), "client_sign", clientSign_.c_str());
  cJSON_AddNumberToObject(report.get(), "pid", IdNumber(serviceProductId_));
  cJSON_AddStringToObject(report.get(), "version", installerVersion_.c_str());
  cJSON_AddNumberToObject(report.get(), "type", 2);
  if (!remark_.empty()) cJSON_AddStringToObject(report.get(), "remark", remark_.c_str());
  // The array's ownership passes to the report object.
  cJSON_AddItemToObject(report.get(), "files", UploadedData(uploadAnswers_).release());
  std::string answer = ServicePostJson("/v1/product/logs/report", headers, PrintedJson(report.get()));
  if (ReadEnvelopeCode(answer) != 0) {
    Log(1, "[ERROR] log_reports failed! result=[%s]", AnswerForLog(answer).c_str());
    return false;
  }
  return true;
}
