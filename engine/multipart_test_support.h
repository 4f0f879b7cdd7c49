#pragma once
// Reads a multipart/form-data body back into its parts, as a server would,
// so upload tests can compare each part's name, file name and bytes exactly.
#include <string>
#include <vector>

namespace ns_VYN::testing {

struct FormPart {
  std::string name;
  std::string fileName;
  bool hasFileName = false;
  std::string bytes;
};

// The value of `key`="..." in a header line; empty when absent.
inline std::string QuotedParameter(const std::string& line, const std::string& key) {
  std::string marker = "; " + key + "=\"";
  size_t start = line.find(marker);
  if (start == std::string::npos) return std::string();
  start += marker.size();
  size_t end = line.find('"', start);
  return end == std::string::npos ? std::string() : line.substr(start, end - start);
}

// The parts of `body` sent with the Content-Type value `contentType`; false
// when the body is not a well-formed multipart body of that boundary.
inline bool ParseFormParts(const std::string& contentType, const std::string& body, std::vector<FormPart>* parts) {
  const std::string key = "boundary=";
  size_t at = contentType.find(key);
  if (contentType.rfind("multipart/form-data;", 0) != 0 || at == std::string::npos) return false;
  const std::string delimiter = "--" + contentType.substr(at + key.size());
  if (body.rfind(delimiter + "\r\n", 0) != 0) return false;
  size_t pos = delimiter.size() + 2;
  parts->clear();
  for (;;) {
    size_t headersEnd = body.find("\r\n\r\n", pos);
    if (headersEnd == std::string::npos) return false;
    size_t contentEnd = body.find("\r\n" + delimiter, headersEnd + 4);
    if (contentEnd == std::string::npos) return false;
    std::string headerBlock = body.substr(pos, headersEnd - pos);
    size_t disposition = headerBlock.find("Content-Disposition: form-data");
    if (disposition == std::string::npos) return false;
    std::string line = headerBlock.substr(disposition, headerBlock.find("\r\n", disposition) - disposition);
    FormPart part;
    part.name = QuotedParameter(line, "name");
    part.hasFileName = line.find("; filename=\"") != std::string::npos;
    part.fileName = QuotedParameter(line, "filename");
    part.bytes = body.substr(headersEnd + 4, contentEnd - headersEnd - 4);
    parts->push_back(part);
    pos = contentEnd + 2 + delimiter.size();
    if (body.compare(pos, 4, "--\r\n") == 0 || body.compare(pos, std::string::npos, "--") == 0) return true;
    if (body.compare(pos, 2, "\r\n") != 0) return false;
    pos += 2;
  }
}

}  // namespace ns_VYN::testing
