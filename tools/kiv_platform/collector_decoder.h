#pragma once
// Reading an analytics collector post: the form field "data_list" is
// URL-decoded, Base64-decoded and, with "gzip=1", gunzipped into a JSON array
// of event records; each record is then checked on its own. Everything here
// reads hostile bytes: sizes are bounded and nothing is trusted.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_platform {

// Largest batch JSON accepted after decompression (a batch holds at most 30
// records of at most a few hundred kilobytes).
inline constexpr size_t kMaxBatchJson = 16u << 20;

struct RefusedRecord {
  size_t index = 0;  // position in the batch, from 0
  std::string reason;
};

struct CollectorBatch {
  std::vector<std::string> records;  // valid records, their JSON text exactly as sent
  std::vector<RefusedRecord> refused;
};

// Decodes a form body. False, with `error` saying which step failed, when
// the body holds no readable batch (no data_list, bad URL encoding, not
// Base64, not gzip, too large, not a JSON array).
bool DecodeCollectorForm(std::string_view formBody, CollectorBatch* batch, std::string* error);

// The value of form field `name`, URL-decoded ("+" reads as a space); false
// when the field is missing or a "%" is not followed by two hex digits.
bool FormField(std::string_view formBody, std::string_view name, std::string* value);

// gunzip of a whole gzip stream; false when it is not one, it does not end
// where the input ends, or it inflates past `limit` bytes.
bool Gunzip(std::string_view compressed, size_t limit, std::string* out);

// The JSON texts of the elements of a JSON array, as they stand in `json`
// (surrounding blanks removed); false when `json` is not one array whose
// brackets and strings are balanced.
bool SplitJsonArray(std::string_view json, std::vector<std::string_view>* elements);

// Empty when `record` is a valid event record, else why not: an object with
// type "track", a distinct_id of 1 to 255 bytes, an event named like a
// variable, a lib object, an integer time, an optional non-empty project and
// properties whose names are variable names and whose values are numbers,
// booleans, texts of at most 8192 bytes or lists of texts (texts in UTF-8).
std::string CheckRecord(std::string_view record);

}  // namespace kiv_platform
