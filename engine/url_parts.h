#pragma once
// The parts of a URL as the engine reads them: "scheme://host/path" gives
// the scheme (the text before the first "://"), the host (after it up to the
// next "/", with its ":port" if any) and the path (from that "/" on, query
// and fragment included; empty when there is no "/"). Nothing is decoded or
// checked: the host is the key under which addresses and sizes are kept.
#include <string>

namespace ns_VYN {

template <class Text>
struct UrlPartsOf {
  Text scheme;
  Text host;
  Text path;
};
using UrlParts = UrlPartsOf<std::string>;
using WideUrlParts = UrlPartsOf<std::wstring>;

// False, with the parts left empty, when the URL has no "://".
bool SplitUrl(const std::string& url, UrlParts* parts);
bool SplitUrl(const std::wstring& url, WideUrlParts* parts);

// The URL's host ("cdn.test:8080"); empty when the URL does not split.
std::string HostTextOf(const std::string& url);
std::wstring HostTextOf(const std::wstring& url);

// "name:port" into "name" and ":port". Only digits make a port: a host
// without them after its last ":" is all name, with an empty port.
void SplitHostPort(const std::string& host, std::string* name, std::string* portSuffix);
void SplitHostPort(const std::wstring& host, std::wstring* name, std::wstring* portSuffix);

}  // namespace ns_VYN
