#pragma once
// How a batch of records travels to the collector: the JSON array gzipped,
// then Base64, then URL-encoded as the form field "data_list".
#include <string>
#include <string_view>

namespace kiv_analytics {

// gzip (zlib, level 9, window bits 31, memory level 8). False, with a
// diagnostic line, when zlib fails.
bool GzipCompress(std::string_view data, std::string* compressed);
// Letters, digits, "-", ".", "_" and "~" stay; every other byte is "%XX".
std::string UrlEncode(std::string_view text);
// "data_list=" + the encoded batch + "&gzip=1"; false when compression fails.
bool EncodeBatchForm(std::string_view batchJson, std::string* form);

}  // namespace kiv_analytics
