#pragma once
// The tracking id that the product web site hands out for this product: asked
// once while the runtime configuration loads, reported as "kivtrackid".
#include <string>

// Longest tracking id accepted, in bytes; a longer one reads as none.
inline constexpr size_t kMaxTrackIdLength = 256;

// The answer text is searched, not parsed: when it holds "\"code\":0" and
// "\"data\":\"", the id is the text after the first "\"data\":\"" up to the
// next quotation mark. Empty when either is missing, no quotation mark
// follows, or the id is longer than kMaxTrackIdLength.
std::string FindTrackId(const std::string& answer);

// Scheme and host of the product web site: "https://" + the deployment's
// product web host, unless another origin was set (tests, the local demo
// platform on another port); setting an empty one restores the deployment's.
std::wstring ProductWebOrigin();
void SetProductWebOrigin(const std::wstring& origin);

// GETs the origin + "/api/v1/prodweb/trk?pid=" + productId + "&os=Windows",
// stores the id found in the answer as the run statistics' tracking id and
// returns it (empty when none).
std::wstring FetchTrackId(const std::wstring& productId);
