/*
 * Text rules for the pages opened after installation. Values are joined as given; this file adds
 * no escaping.
 */
#include "manager/web_pages.h"

#include "system/url_text.h"

std::wstring PageQuery(const PageQueryValues& v) {
  return L"client_sign=" + v.clientSign + L"&m_nProductID=" + v.productId + L"&installtime=" +
         std::to_wstring(v.installTime) + L"&product_version=" + v.productVersion + L"&kiv_version=" + v.kivVersion +
         L"&scene_code=" + v.sceneCode;
}

std::wstring WithQuery(const std::wstring& url, const std::wstring& query) {
  return url + (url.find(L'?') == std::wstring::npos ? L"?" : L"&") + query;
}

JumpPages SplitJumpPages(const std::wstring& jumpList) {
  JumpPages pages;
  size_t start = 0;
  // Using <= also visits the piece after the last ';'. "a;;b;" yields "a", "", "b" and "", and the
  // empty pieces are dropped. An empty list yields nothing.
  while (start <= jumpList.size()) {
    size_t end = jumpList.find(L';', start);
    if (end == std::wstring::npos) end = jumpList.size();
    std::wstring entry = jumpList.substr(start, end - start);
    if (!entry.empty()) (IsHttpUrl(entry) ? pages.open : pages.invalid).push_back(entry);
    start = end + 1;
  }
  return pages;
}

std::wstring PackagePageUrl(const std::wstring& packageUrl) {
  static const std::wstring kFrom = L"cbs_down";
  static const std::wstring kTo = L"retry";
  std::wstring url = packageUrl;
  // The search resumes after the inserted "retry", so replaced text is not scanned again.
  // "a/cbs_down/cbs_down.exe" becomes "a/retry/retry.exe".
  for (size_t at = url.find(kFrom); at != std::wstring::npos; at = url.find(kFrom, at + kTo.size())) {
    url.replace(at, kFrom.size(), kTo);
  }
  return url;
}
