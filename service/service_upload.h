#pragma once
// Log uploads to the product service: one file's bytes as the multipart part
// named "file", with host fallback (the switch logged at WARN).
#include <string>
#include <vector>

// POSTs `bytes` under `fileName` (UTF-8) to `path` with `headers`; the
// answer text.
std::string ServiceUpload(const std::string& path, const std::vector<std::string>& headers, const std::string& fileName,
                          const std::string& bytes);
