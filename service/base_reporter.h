#pragma once
// Sends the installer's logs to the product service: each log file is
// uploaded on its own, then one report references the uploaded files. The
// identity (service product id, client sign, versions), the token and the
// choice of files are shared here; a subclass says where files go and what
// the report is. A reporter is made on the caller's stack for one sending
// and used by that thread only.
#include <cjson/cJSON.h>

#include <string>
#include <vector>

#include "service/log_upload_scope.h"
#include "service/service_envelope.h"

class CBaseReporter {
 public:
  CBaseReporter();
  virtual ~CBaseReporter() = default;
  CBaseReporter(const CBaseReporter&) = delete;
  CBaseReporter& operator=(const CBaseReporter&) = delete;

  virtual bool Init() = 0;
  // Uploads one local file; true when the service accepted it.
  virtual bool UploadFile(const std::wstring& localPath) = 0;
  // Files the report for the uploaded files.
  virtual bool Report(const std::vector<std::wstring>& uploaded) = 0;

  // Fetches a token, uploads the main log (the log folder's "twKIV.log")
  // and, for a non-empty `packageLogPath`, each existing file of its
  // candidates (PackageLogCandidates), then files the report. False when no
  // token came (nothing is sent), else the report's result.
  bool SendLogs(const std::wstring& packageLogPath);

  // The product the report is about (UTF-8); the service product id stays
  // the installer's own.
  void SetProductId(const std::string& productId) { productId_ = productId; }
  void SetProductVersion(const std::string& productVersion) { productVersion_ = productVersion; }
  // The files that may be sent (the default: the installer's log folder).
  void SetUploadScope(const LogUploadScope& scope) { scope_ = scope; }
  const LogUploadScope& UploadScope() const { return scope_; }

 protected:
  // Reads `localPath` for an upload: false (logged) when it lies outside the
  // upload scope or can not be read. The bytes are at most the scope's bound
  // (the file's end); the name is the path's last step in UTF-8.
  bool ReadUploadFile(const std::wstring& localPath, std::string* fileName, std::string* bytes) const;
  // "Authorization: Bearer <token>" and "Content-Type: <contentType>".
  std::vector<std::string> TokenHeaders(const char* contentType) const;
  // An array of the `data` objects of the accepted upload answers, in order.
  static JsonPtr UploadedData(const std::vector<std::string>& answers);
  // An id text read as a JSON number: its leading decimal digits (at most
  // 15, so that the number stays exact), 0 when it has none.
  static double IdNumber(const std::string& id);

  std::string serviceProductId_ = "14424";
  std::string clientSign_;
  std::string productId_ = "14424";
  std::string productVersion_;
  std::string installerVersion_;
  std::string accessToken_;
  bool initResult_ = false;

 private:
  LogUploadScope scope_;
};
