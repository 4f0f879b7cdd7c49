#pragma once
// The support ticket from the failed page: the logs uploaded as ticket
// attachments, then one ticket with the user's title, text and contact (an
// e-mail address or a phone number) for the product and version it is about.
#include <string>
#include <vector>

#include "service/base_reporter.h"

class CSupportReporter : public CBaseReporter {
 public:
  bool Init() override { return true; }
  bool UploadFile(const std::wstring& localPath) override;
  bool Report(const std::vector<std::wstring>& uploaded) override;

  // Keeps the three texts as UTF-8 and logs the contact and the contents.
  bool SetContact(const std::wstring& title, const std::wstring& contents, const std::wstring& contact);

 private:
  std::string title_;
  std::string contents_;
  std::string contact_;
  std::vector<std::string> uploadAnswers_;
};
