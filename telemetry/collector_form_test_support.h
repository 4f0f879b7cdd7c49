#pragma once
// Reads a collector form body back: URL decoding, Base64 decoding and
// gunzip, the way the collector undoes what the client did. Test support
// only; every step reports failure instead of guessing.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "system/base64.h"

namespace kiv_analytics::testing {

inline std::optional<std::string> UrlDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i] == '+' ? ' ' : text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex(text[i + 1]);
    const int low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

inline std::optional<std::string> Gunzip(std::string_view data) {
  z_stream stream{};
  if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  int result = Z_OK;
  char piece[16384];
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(piece);
    stream.avail_out = sizeof(piece);
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(piece, sizeof(piece) - stream.avail_out);
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // input ended early
  }
  const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!complete) return std::nullopt;
  return out;
}

// The batch's JSON text from a form body "data_list=<value>&gzip=1".
inline std::optional<std::string> DecodeCollectorForm(std::string_view form) {
  constexpr std::string_view kPrefix = "data_list=";
  constexpr std::string_view kSuffix = "&gzip=1";
  if (form.size() < kPrefix.size() + kSuffix.size() || form.substr(0, kPrefix.size()) != kPrefix ||
      form.substr(form.size() - kSuffix.size()) != kSuffix) {
    return std::nullopt;
  }
  auto base64 = UrlDecode(form.substr(kPrefix.size(), form.size() - kPrefix.size() - kSuffix.size()));
  if (!base64) return std::nullopt;
  auto compressed = Base64Decode(*base64);
  if (!compressed) return std::nullopt;
  return Gunzip(*compressed);
}

}  // namespace kiv_analytics::testing
