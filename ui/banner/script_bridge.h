#pragma once
// The script bridge between the banner page and the installer: the names and
// dispatch ids of the external object (what page script reaches as
// `window.external`), the text the installer hands the page's "TWAppInvoke",
// and the handling of a page's "TWClientFunction" request.
//
// Requests come from a web page, so nothing in them may choose a program or a
// file: the only thing a page can ask for is an http(s) link, opened in the
// user's browser; every other request is answered and otherwise ignored.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace banner {

inline constexpr int kDispIdClientFunction = 500;  // "TWClientFunction"
inline constexpr int kDispIdClientLabel = 501;     // "TWClientLabel"
inline constexpr int kDispIdUnknown = -1;          // the system's DISPID_UNKNOWN

// The dispatch id of a script name (compared exactly, case included);
// kDispIdUnknown for any other name.
int ExternalDispId(std::wstring_view name);

// The page function the installer calls, and the text it passes, when the
// banner may show its content.
inline constexpr std::wstring_view kPageFunction = L"TWAppInvoke";
inline constexpr std::wstring_view kShowContentText =
    L"{\"action\":\"TW_APP_SHOW_CONTENT\",\"mode\":\"app_no_resp\",\"session_id\":\"1234567\",\"version\":\"1.0\","
    L"\"params\":{}}";

// Answers to a request (the key "sesssion_id" is spelled so on purpose: pages
// read it that way).
inline constexpr std::wstring_view kAnswerOpened =
    L"{\"status\":200,\"msg\":\"\",\"sesssion_id\":\"1234567\",\"action\":\"TW_APP_OPEN_BROWSER\",\"result\":\"ok\"}";
inline constexpr std::wstring_view kAnswerOpenFailed =
    L"{\"status\":500,\"msg\":\"\",\"sesssion_id\":\"1234567\",\"action\":\"TW_APP_OPEN_BROWSER\",\"result\":\"open "
    L"url "
    L"err\"}";
inline constexpr std::wstring_view kAnswerUnsupported =
    L"{\"status\":404,\"msg\":\"\",\"sesssion_id\":\"1234567\",\"action\":\"TW_APP_OPEN_BROWSER\",\"result\":"
    L"\"unsupported method\"}";

// Bounds on what a page hands over: a longer request is not read at all
// (unsupported), a longer link is not opened (open failure).
inline constexpr size_t kMaxRequestChars = 8192;
inline constexpr size_t kMaxLinkChars = 2048;

// The link of a request: the characters after the first "url":" up to the
// next double quote, unescaped as nothing; empty when either is missing.
std::wstring RequestLink(std::wstring_view request);

// Whether a link may be handed to the browser: "http://" or "https://" (any
// case) followed by a host, at most kMaxLinkChars, with no blank, control
// character or backslash (which the shell could read as a path).
bool IsOpenableLink(std::wstring_view link);

// Opens a URL in the user's browser; true when the shell reports success.
using UrlOpener = std::function<bool(const std::wstring& url)>;

// Handles the text a page passes to "TWClientFunction": an open-browser
// request in "h5_to_app" mode opens its link with the cache-buster "_t="
// appended (kAnswerOpened, or kAnswerOpenFailed when the link is refused
// or the shell fails); anything else gets kAnswerUnsupported. The keys are
// matched as exact substrings, spacing included. Every request is logged.
std::wstring HandleClientRequest(std::wstring_view request, const UrlOpener& open);

// HandleClientRequest with the system's browser opening (OpenUrlInBrowser).
std::wstring HandleClientRequest(std::wstring_view request);

}  // namespace banner
