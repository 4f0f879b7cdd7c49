#include "service/support_reporter.h"

#include "service/header_line.h"
#include "service/json_text.h"
#include "service/service_post.h"
#include "service/service_upload.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace {

// The ticket form the service files installer tickets under.
constexpr double kTicketFormId = 10310875932697.0;

}  // namespace

bool CSupportReporter::SetContact(const std::wstring& title, const std::wstring& contents,
                                  const std::wstring& contact) {
  title_ = WideToUtf8(title);
  contents_ = WideToUtf8(contents);
  contact_ = WideToUtf8(contact);
  Log(3, "[INFO] contact: %s", WideToAnsi(contact).c_str());
  Log(3, "[INFO] content: %s", WideToAnsi(contents).c_str());
  return true;
}

// Ticket attachments carry no identification headers; a failure is not logged.
bool CSupportReporter::UploadFile(const std::wstring& localPath) {
  std::string fileName, bytes;
  if (!ReadUploadFile(localPath, &fileName, &bytes)) return false;
  std::string answer =
      ServiceUpload("/v1/crm/ticket/file/upload", TokenHeaders("multipart/form-data"), fileName, bytes);
  if (ReadEnvelopeCode(answer) != 0) return false;
  uploadAnswers_.push_back(answer);
  return true;
}

bool CSupportReporter::Report(const std::vector<std::wstring>& uploaded) {
  Log(3, "[INFO] report support.");
  if (uploaded.empty()) return false;
  JsonPtr ticket(cJSON_CreateObject());
  cJSON_AddStringToObject(ticket.get(), "title", title_.c_str());
  cJSON_AddStringToObject(ticket.get(), "contents", contents_.c_str());
  bool email = contact_.find('@') != std::string::npos;
  cJSON_AddStringToObject(ticket.get(), "contact_type", email ? "email" : "mobile");
  cJSON_AddStringToObject(ticket.get(), email ? "email" : "mobile", contact_.c_str());
  cJSON_AddNumberToObject(ticket.get(), "product_id", IdNumber(productId_));
  cJSON_AddStringToObject(ticket.get(), "product_version", productVersion_.c_str());
  cJSON_AddNumberToObject(ticket.get(), "ticket_form_id", kTicketFormId);
  cJSON_AddItemToObject(ticket.get(), "attachment", UploadedData(uploadAnswers_).release());
  int code = ReadEnvelopeCode(
      ServicePostJson("/v1/support/tickets", TokenHeaders("application/json"), PrintedJson(ticket.get())));
  if (code != 0) {
    Log(1, "[ERROR] report support failed! code=[%d].", code);
    return false;
  }
  return true;
}
