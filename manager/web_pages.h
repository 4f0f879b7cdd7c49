#pragma once
// The web pages that follow an installation: the query every page gets, the
// jump pages and the full-package page. Pure text rules; opening the pages
// is the manager's.
#include <cstdint>
#include <string>
#include <vector>

struct PageQueryValues {
  std::wstring clientSign;
  std::wstring productId;
  int64_t installTime = 0;  // Unix seconds
  std::wstring productVersion;
  std::wstring kivVersion;  // a.b.c.d
  std::wstring sceneCode;
};

// "client_sign=...&m_nProductID=...&installtime=...&product_version=...
// &kiv_version=...&scene_code=..." with the values as they are.
std::wstring PageQuery(const PageQueryValues& values);

// The URL with "&" + query when it has a "?" already, else "?" + query.
std::wstring WithQuery(const std::wstring& url, const std::wstring& query);

struct JumpPages {
  std::vector<std::wstring> open;     // http(s) URLs, in order, query not yet added
  std::vector<std::wstring> invalid;  // entries skipped with a warning
};

// The ";"-separated jump list split into the pages to open and the entries
// that are no http or https URL; empty entries are dropped.
JumpPages SplitJumpPages(const std::wstring& jumpList);

// The package URL for a download by browser: every "cbs_down" becomes "retry".
std::wstring PackagePageUrl(const std::wstring& packageUrl);
