#pragma once
// The log report: the installer's logs uploaded to the product service's log
// store with the identification headers, the machine put on the log white
// list, and one report (type 2, with an optional remark) that lists the
// uploaded files.
#include <string>
#include <vector>

#include "service/base_reporter.h"

class CLogReporter : public CBaseReporter {
 public:
  bool Init() override { return true; }
  bool UploadFile(const std::wstring& localPath) override;
  bool Report(const std::vector<std::wstring>& uploaded) override;

  // Sent as the report's `remark` when not empty ("download err=3").
  void SetRemark(const std::string& remark) { remark_ = remark; }

 private:
  std::vector<std::string> uploadAnswers_;
  std::string remark_;
};
