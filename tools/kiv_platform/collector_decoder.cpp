/*
 * Turns a posted collector form body into checked event records. DecodeCollectorForm reads the
 * data_list field through FormField, which URL-decodes it, then Base64Decode, then Gunzip capped
 * at kMaxBatchJson when the gzip field is "1". SplitJsonArray cuts the array into element texts
 * without parsing them. CheckRecord then parses each element alone with cJSON and names its first
 * problem. ScanOutsideStrings serves both the splitter and MaxDepth, so deep nesting is refused
 * before cJSON's recursive parser runs. Valid records keep their exact bytes, and refused ones
 * keep their batch index and reason.
 */
#include "tools/kiv_platform/collector_decoder.h"

#include <cjson/cJSON.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "system/base64.h"
#include "telemetry/record_checks.h"

namespace kiv_platform {
namespace {

// Bound in bytes on distinct_id, which must hold 1 to 255 bytes.
constexpr size_t kMaxDistinctId = 255;
// Bound in bytes on each text property value and on project; 8193 bytes is refused.
constexpr size_t kMaxTextValue = 8192;
// Bound on variable names (events and property names) and on the three lib texts.
constexpr size_t kMaxVariableName = 100;
// Deeper nesting than a record has is refused before cJSON recurses into it.
constexpr int kMaxDepth = 8;

// Deleter that lets unique_ptr free the whole cJSON tree on each of CheckRecord's early returns.
struct JsonFree {
  void operator()(cJSON* json) const { cJSON_Delete(json); }
};

// Gives -1 for a character that is not a hex digit, so UrlDecode can refuse the escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decoded byte of an escape can be any value, including 0, since out is a std::string and not
// C text.
bool UrlDecode(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      *out += ' ';
    } else if (text[i] != '%') {
      *out += text[i];
    } else {
      // An escape needs two characters after the '%': "a%4" has size 3, and at i = 1 the test 3 >=
      // 3 refuses it, while "%41" passes.
      if (i + 2 >= text.size()) return false;
      int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      *out += static_cast<char>(high * 16 + low);
      // Skips the two hex digits; the loop's own ++i then moves past the second one.
      i += 2;
    }
  }
  return true;
}

// Accepts 1 to 100 bytes whose first character is an ASCII letter, '$' or '_', with digits also
// allowed after it: "$lib" passes and "9x" fails.
bool IsVariableName(const std::string& name) {
  if (name.empty() || name.size() > kMaxVariableName) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Refuses non-strings, including a null item for a missing member. The length is taken with strlen
// of valuestring, and the text must then pass the UTF-8 check of record_checks.
bool IsText(const cJSON* item, size_t maxBytes) {
  if (!cJSON_IsString(item)) return false;
  size_t length = std::strlen(item->valuestring);
  return length <= maxBytes && kiv_analytics::IsAcceptableUtf8(std::string_view(item->valuestring, length));
}

// Requires a finite whole number: 1 and 1765569600000 pass, 1.5 does not.
bool IsInteger(const cJSON* item) {
  return cJSON_IsNumber(item) && std::isfinite(item->valuedouble) && std::floor(item->valuedouble) == item->valuedouble;
}

// Empty means the value is accepted. Numbers and booleans need no further check, and an empty list
// passes. Null and objects reach the last line.
std::string CheckPropertyValue(const cJSON* value) {
  if (cJSON_IsNumber(value) || cJSON_IsBool(value)) return std::string();
  if (cJSON_IsString(value))
    return IsText(value, kMaxTextValue) ? std::string() : "a text value is too long or not UTF-8";
  if (cJSON_IsArray(value)) {
    const cJSON* text = nullptr;
    cJSON_ArrayForEach(text, value) {
      if (!IsText(text, kMaxTextValue)) return "a list holds something other than texts";
    }
    return std::string();
  }
  return "a property value is an object or null";
}

// cJSON keeps each occurrence of a repeated key as its own item, so the set is what catches
// duplicates. A reason is suffixed with the property name, as in "... (o)".
std::string CheckProperties(const cJSON* properties) {
  if (!cJSON_IsObject(properties)) return "properties is not an object";
  std::set<std::string> names;
  const cJSON* property = nullptr;
  cJSON_ArrayForEach(property, properties) {
    std::string name = property->string;
    if (!IsVariableName(name)) return "property name \"" + name + "\" is not a variable name";
    if (name == "$time" || name == "$project") return "property " + name + " belongs in the record";
    if (!names.insert(name).second) return "property " + name + " appears twice";
    std::string problem = CheckPropertyValue(property);
    if (!problem.empty()) return problem + " (" + name + ")";
  }
  return std::string();
}

// The first of the three members that is missing, not text or longer than 100 bytes is named in
// the reason.
std::string CheckLib(const cJSON* lib) {
  if (!cJSON_IsObject(lib)) return "lib is not an object";
  for (const char* name : {"$lib", "$lib_version", "$lib_method"}) {
    if (!IsText(cJSON_GetObjectItemCaseSensitive(lib, name), kMaxVariableName)) return std::string("lib lacks ") + name;
  }
  return std::string();
}

// Checks only names and repeats of the top-level members; whether each required member is present
// is checked by CheckRecord.
std::string CheckMembers(const cJSON* record) {
  static const std::set<std::string> known = {"distinct_id", "event", "lib", "project", "properties", "time", "type"};
  std::set<std::string> seen;
  const cJSON* member = nullptr;
  cJSON_ArrayForEach(member, record) {
    if (!known.count(member->string)) return std::string("unknown member ") + member->string;
    if (!seen.insert(member->string).second) return std::string("member ") + member->string + " appears twice";
  }
  return std::string();
}

// Walks `json` from `begin` to `end`, skipping string contents, and calls
// `structural` with each position and character outside strings and the
// bracket depth after it; stops early when it returns false. False when it
// stopped early or ended inside a string.
bool ScanOutsideStrings(std::string_view json, size_t begin, size_t end,
                        const std::function<bool(size_t, char, int)>& structural) {
  // Depth is counted from begin, so it goes negative when a closing bracket has no opener within
  // the range.
  int depth = 0;
  bool inString = false;
  for (size_t i = begin; i < end; ++i) {
    char c = json[i];
    if (inString) {
      // A backslash skips the next character, so \" inside a string does not end it: the test's
      // {"a":"],[\""} stays one element.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    // The opening quote itself still reaches the callback with an unchanged depth; only the
    // characters after it are skipped.
    if (c == '"') inString = true;
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    // The depth passed is the depth after the character: '{' reports 1 and its matching '}'
    // reports 0.
    if (!structural(i, c, depth)) return false;
  }
  // Ending inside a string fails, as in "[\"]".
  return !inString;
}

// Nesting depth of the brackets outside strings, to refuse deep input before
// the recursive parser sees it.
int MaxDepth(std::string_view json) {
  // The scan's result is ignored here; malformed input is refused afterwards by cJSON. A run of 20
  // '[' gives 20, which is over kMaxDepth.
  int deepest = 0;
  ScanOutsideStrings(json, 0, json.size(), [&](size_t, char, int depth) {
    deepest = std::max(deepest, depth);
    return true;
  });
  return deepest;
}

}  // namespace

// Pairs are split on '&' and the name is compared before decoding, so a URL-encoded name does not
// match. The first match decides the result even when its value fails to decode. The `<=` lets an
// empty last pair be looked at, and an empty body ends after one turn with false.
bool FormField(std::string_view formBody, std::string_view name, std::string* value) {
  size_t begin = 0;
  while (begin <= formBody.size()) {
    size_t end = formBody.find('&', begin);
    if (end == std::string_view::npos) end = formBody.size();
    std::string_view pair = formBody.substr(begin, end - begin);
    size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      return UrlDecode(pair.substr(equals + 1), value);
    }
    begin = end + 1;
  }
  return false;
}

bool Gunzip(std::string_view compressed, size_t limit, std::string* out) {
  out->clear();
  z_stream stream{};
  // 16 + MAX_WBITS makes zlib accept only a gzip header and trailer, not raw deflate or zlib
  // framing.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
  // Calls inflateEnd on every return path.
  std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&stream, inflateEnd);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  char buffer[32768];
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof(buffer);
    result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) return false;
    size_t produced = sizeof(buffer) - stream.avail_out;
    // The bound is checked before appending, so out never grows past limit: 5000 inflated bytes
    // with a limit of 4999 fail.
    if (out->size() + produced > limit) return false;
    out->append(buffer, produced);
    // Without this check, a stream whose input ran out before its end would loop forever getting
    // Z_OK with no output.
    if (result == Z_OK && produced == 0 && stream.avail_in == 0) return false;  // the stream stops short
  }
  // Input left over after the end of the stream fails, as with gz + "x".
  return stream.avail_in == 0;
}

// Only slices the text; each element is judged later by CheckRecord. last == first refuses a lone
// "[".
bool SplitJsonArray(std::string_view json, std::vector<std::string_view>* elements) {
  elements->clear();
  const char* blanks = " \t\r\n";
  size_t first = json.find_first_not_of(blanks);
  size_t last = json.find_last_not_of(blanks);
  if (first == std::string_view::npos || json[first] != '[' || json[last] != ']' || last == first) return false;
  size_t start = first + 1;
  // Trims the piece from start to end. An all-blank piece fails, which refuses "[1,]" and "[,1]".
  auto push = [&](size_t end) {
    std::string_view piece = json.substr(start, end - start);
    size_t a = piece.find_first_not_of(blanks);
    if (a == std::string_view::npos) return false;
    elements->push_back(piece.substr(a, piece.find_last_not_of(blanks) - a + 1));
    return true;
  };
  int finalDepth = 0;
  // Scans only between the outer brackets. In "[1]]" the inner "1]" drops to depth -1 and stops
  // the scan.
  bool balanced = ScanOutsideStrings(json, first + 1, last, [&](size_t i, char c, int depth) {
    finalDepth = depth;
    if (depth < 0) return false;
    // Only a comma at depth 0 outside strings ends an element; commas in nested arrays, objects or
    // strings are passed over.
    if (c != ',' || depth != 0) return true;
    if (!push(i)) return false;
    start = i + 1;
    return true;
  });
  // finalDepth holds the depth after the last character outside strings, so "[{]" ends at 1 and
  // fails.
  if (!balanced || finalDepth != 0) return false;
  // An empty array has no element; otherwise the last element ends at "]".
  if (json.substr(first + 1, last - first - 1).find_first_not_of(blanks) == std::string_view::npos) {
    // Blank content such as "[ ]" has no comma that could have pushed an element, so this gives
    // zero elements and true.
    return elements->empty();
  }
  return push(last);
}

// Checks run in a fixed order, and the first problem found is returned: depth, a single JSON
// value, an object, the member names, then each member in turn.
std::string CheckRecord(std::string_view record) {
  if (MaxDepth(record) > kMaxDepth) return "nested too deeply";
  const char* end = nullptr;
  std::unique_ptr<cJSON, JsonFree> root(cJSON_ParseWithLengthOpts(record.data(), record.size(), &end, false));
  // The parse must end exactly at the end of the view, which refuses text after the value such as
  // {"a":1} {"b":2}.
  if (!root || end != record.data() + record.size()) return "not one JSON value";
  const cJSON* r = root.get();
  if (!cJSON_IsObject(r)) return "not an object";
  std::string problem = CheckMembers(r);
  if (!problem.empty()) return problem;
  const cJSON* type = cJSON_GetObjectItemCaseSensitive(r, "type");
  // The type must be exactly "track"; "track_signup" fails.
  if (!cJSON_IsString(type) || std::strcmp(type->valuestring, "track") != 0) return "type is not \"track\"";
  const cJSON* distinct = cJSON_GetObjectItemCaseSensitive(r, "distinct_id");
  if (!IsText(distinct, kMaxDistinctId) || distinct->valuestring[0] == '\0') return "distinct_id is missing or bad";
  const cJSON* event = cJSON_GetObjectItemCaseSensitive(r, "event");
  if (!cJSON_IsString(event) || !IsVariableName(event->valuestring)) return "event is not a variable name";
  const cJSON* time = cJSON_GetObjectItemCaseSensitive(r, "time");
  // Zero, negative and fractional times fail; a millisecond count such as 1765569600000 passes.
  if (!IsInteger(time) || time->valuedouble <= 0) return "time is not a positive integer";
  const cJSON* project = cJSON_GetObjectItemCaseSensitive(r, "project");
  // project may be absent; when present it must be non-empty text of at most 8192 bytes.
  if (project != nullptr && (!IsText(project, kMaxTextValue) || project->valuestring[0] == '\0')) {
    return "project is empty or bad";
  }
  problem = CheckLib(cJSON_GetObjectItemCaseSensitive(r, "lib"));
  if (!problem.empty()) return problem;
  return CheckProperties(cJSON_GetObjectItemCaseSensitive(r, "properties"));
}

// The batch is reset first, and error is set only when false is returned. A gzip field missing or
// holding anything but "1" means the Base64 bytes are the JSON itself. Bad records do not fail the
// batch: each is listed with its index, and true is returned even when every record is refused.
bool DecodeCollectorForm(std::string_view formBody, CollectorBatch* batch, std::string* error) {
  *batch = CollectorBatch();
  std::string field, gzip;
  if (!FormField(formBody, "data_list", &field)) {
    *error = "no readable data_list field";
    return false;
  }
  std::optional<std::string> packed = Base64Decode(field);
  if (!packed) {
    *error = "data_list is not Base64";
    return false;
  }
  std::string json;
  if (FormField(formBody, "gzip", &gzip) && gzip == "1") {
    if (!Gunzip(*packed, kMaxBatchJson, &json)) {
      *error = "data_list is not a gzip stream of at most 16 MiB";
      return false;
    }
  } else {
    json = std::move(*packed);
  }
  std::vector<std::string_view> elements;
  if (!SplitJsonArray(json, &elements)) {
    *error = "the batch is not a JSON array";
    return false;
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    std::string reason = CheckRecord(elements[i]);
    if (reason.empty()) {
      // Copies each view into its own string, since the views point into the local json that ends
      // with this call.
      batch->records.emplace_back(elements[i]);
    } else {
      batch->refused.push_back({i, reason});
    }
  }
  return true;
}

}  // namespace kiv_platform
