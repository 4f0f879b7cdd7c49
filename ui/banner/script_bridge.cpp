#include "ui/banner/script_bridge.h"

#include "system/log.h"
#include "system/process_launch.h"
#include "system/text_convert.h"
#include "system/url_text.h"

namespace banner {
namespace {

constexpr std::wstring_view kActionKey = L"\"action\":\"TW_APP_OPEN_BROWSER\"";
constexpr std::wstring_view kModeKey = L"\"mode\":\"h5_to_app\"";
constexpr std::wstring_view kUrlKey = L"\"url\":\"";

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// For the log: a page's text, cut short and with line ends kept out.
std::string LogText(std::wstring_view text) {
  constexpr size_t kShown = 200;
  std::wstring shown(text.substr(0, kShown));
  for (wchar_t& c : shown) {
    if (c < 0x20) c = L' ';
  }
  if (text.size() > kShown) shown += L"...";
  return WideToAnsi(shown);
}

}  // namespace

int ExternalDispId(std::wstring_view name) {
  if (name == L"TWClientFunction") return kDispIdClientFunction;
  if (name == L"TWClientLabel") return kDispIdClientLabel;
  return kDispIdUnknown;
}

std::wstring RequestLink(std::wstring_view request) {
  const size_t key = request.find(kUrlKey);
  if (key == std::wstring_view::npos) return std::wstring();
  const size_t first = key + kUrlKey.size();
  const size_t end = request.find(L'"', first);
  if (end == std::wstring_view::npos) return std::wstring();
  return std::wstring(request.substr(first, end - first));
}

bool IsOpenableLink(std::wstring_view link) {
  if (link.size() > kMaxLinkChars) return false;
  size_t host;
  if (StartsWithNoCase(link, L"http://")) {
    host = 7;
  } else if (StartsWithNoCase(link, L"https://")) {
    host = 8;
  } else {
    return false;
  }
  if (link.size() == host || link[host] == L'/') return false;
  for (wchar_t c : link) {
    if (c <= 0x20 || c == 0x7F || c == L'\\' || c == 0x3000 || c == 0xA0 || c == 0xFEFF) return false;
  }
  return true;
}

std::wstring HandleClientRequest(std::wstring_view request, const UrlOpener& open) {
  if (request.size() > kMaxRequestChars) {
    Log(2, "[WARN] banner request refused, too long=[%u].", static_cast<unsigned>(request.size()));
    return std::wstring(kAnswerUnsupported);
  }
  Log(3, "[INFO] banner request=[%s].", LogText(request).c_str());
  if (request.find(kActionKey) == std::wstring_view::npos || request.find(kModeKey) == std::wstring_view::npos) {
    return std::wstring(kAnswerUnsupported);
  }
  const std::wstring link = RequestLink(request);
  if (!IsOpenableLink(link)) {
    Log(2, "[WARN] banner request refused, not an http link=[%s].", LogText(link).c_str());
    return std::wstring(kAnswerOpenFailed);
  }
  const bool opened = open(AppendTimestampParam(link));
  return std::wstring(opened ? kAnswerOpened : kAnswerOpenFailed);
}

std::wstring HandleClientRequest(std::wstring_view request) {
  return HandleClientRequest(request, [](const std::wstring& url) { return OpenUrlInBrowser(url, false); });
}

}  // namespace banner
