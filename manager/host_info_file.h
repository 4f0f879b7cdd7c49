#pragma once
// The host-info file that the companion's installer reads in a fork copy's
// run: who the host copy was (product, its version, the installer's version,
// the language), as one line of JSON in the temporary folder.
#include <string>

struct HostInfo {
  std::wstring productId;
  std::wstring hostVersion;  // the product version the host copy passed on
  std::wstring kivVersion;   // a.b.c.d
  std::wstring selectLang;   // a language display name
};

// {"product_id":"..","prodcutver":"..","kivversion":"..","selectlang":".."}
// in UTF-8, every value a JSON string with its quotes and control characters
// escaped, no blanks and no line end.
std::string HostInfoText(const HostInfo& info);

// Writes the text to tempFolder + "kiv_fork_msw_" + timestamp + ".txt"
// (replacing an older file) and returns the path, also when the file could
// not be written (that is logged).
std::wstring WriteHostInfoFile(const std::wstring& tempFolder, const std::wstring& timestamp, const HostInfo& info);
