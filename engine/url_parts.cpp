#include "engine/url_parts.h"

namespace ns_VYN {
namespace {

template <class Text>
bool Split(const Text& url, UrlPartsOf<Text>* parts) {
  using Char = typename Text::value_type;
  const Char separator[] = {':', '/', '/', 0};
  *parts = UrlPartsOf<Text>();
  size_t sep = url.find(separator);
  if (sep == Text::npos) return false;
  size_t begin = sep + 3, slash = url.find(Char('/'), begin);
  parts->scheme = url.substr(0, sep);
  parts->host = url.substr(begin, slash == Text::npos ? Text::npos : slash - begin);
  if (slash != Text::npos) parts->path = url.substr(slash);
  return true;
}

template <class Text>
void SplitPort(const Text& host, Text* name, Text* portSuffix) {
  using Char = typename Text::value_type;
  const Char digits[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0};
  size_t colon = host.rfind(Char(':'));
  bool numeric =
      colon != Text::npos && colon + 1 < host.size() && host.find_first_not_of(digits, colon + 1) == Text::npos;
  *name = numeric ? host.substr(0, colon) : host;
  *portSuffix = numeric ? host.substr(colon) : Text();
}

}  // namespace

bool SplitUrl(const std::string& url, UrlParts* parts) { return Split(url, parts); }
bool SplitUrl(const std::wstring& url, WideUrlParts* parts) { return Split(url, parts); }

std::string HostTextOf(const std::string& url) {
  UrlParts parts;
  SplitUrl(url, &parts);
  return parts.host;
}

std::wstring HostTextOf(const std::wstring& url) {
  WideUrlParts parts;
  SplitUrl(url, &parts);
  return parts.host;
}

void SplitHostPort(const std::string& host, std::string* name, std::string* portSuffix) {
  SplitPort(host, name, portSuffix);
}

void SplitHostPort(const std::wstring& host, std::wstring* name, std::wstring* portSuffix) {
  SplitPort(host, name, portSuffix);
}

}  // namespace ns_VYN
