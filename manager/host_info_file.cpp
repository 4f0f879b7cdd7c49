#include "manager/host_info_file.h"

#include "platform/files.h"
#include "system/json_string.h"
#include "system/log.h"
#include "system/text_convert.h"

std::string HostInfoText(const HostInfo& info) {
  // UTF-8 rather than the 8-bit code page: a language name such as 日本語
  // survives, and the companion's installer reads JSON.
  return "{\"product_id\":" + JsonString(WideToUtf8(info.productId)) +
         ",\"prodcutver\":" + JsonString(WideToUtf8(info.hostVersion)) +
         ",\"kivversion\":" + JsonString(WideToUtf8(info.kivVersion)) +
         ",\"selectlang\":" + JsonString(WideToUtf8(info.selectLang)) + "}";
}

std::wstring WriteHostInfoFile(const std::wstring& tempFolder, const std::wstring& timestamp, const HostInfo& info) {
  const std::wstring path = tempFolder + L"kiv_fork_msw_" + timestamp + L".txt";
  const std::string text = HostInfoText(info);
  Log(3, "[INFO] host info path=[%s]", WideToAnsi(path).c_str());
  Log(3, "[INFO] host info=[%s]", text.c_str());
  if (!platform::WriteWholeFile(path, text)) Log(1, "[ERROR] host info file can not be written.");
  return path;
}
