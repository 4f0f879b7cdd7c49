#include "telemetry/batch_encoding.h"

#include <zlib.h>

#include <cstdint>

#include "system/base64.h"
#include "telemetry/analytics_diagnostics.h"

namespace kiv_analytics {
namespace {

constexpr int kGzipWindowBits = 31;  // 15 bits of window plus the gzip wrapper
constexpr int kMemoryLevel = 8;
constexpr size_t kPieceBytes = 32768;

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

bool GzipCompress(std::string_view data, std::string* compressed) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    Diagnose("deflateInit2 failed while compressing.");
    return false;
  }
  compressed->clear();
  // zlib's input pointer is not const in older headers; it is only read.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  int result = Z_OK;
  char piece[kPieceBytes];
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(piece);
    stream.avail_out = sizeof(piece);
    result = deflate(&stream, Z_FINISH);
    compressed->append(piece, sizeof(piece) - stream.avail_out);
  }
  if (result != Z_STREAM_END) {
    Diagnose("Exception during zlib compression: (" + std::to_string(result) + ") " + (stream.msg ? stream.msg : ""));
  }
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool EncodeBatchForm(std::string_view batchJson, std::string* form) {
  std::string compressed;
  if (!GzipCompress(batchJson, &compressed)) return false;
  *form = "data_list=" + UrlEncode(Base64Encode(compressed)) + "&gzip=1";
  return true;
}

}  // namespace kiv_analytics
