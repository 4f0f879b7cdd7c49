// The .NET Framework 2.0 probe of the simulated machine, which has no .NET
// runtime to load assemblies into: it checks that the framework's folder
// (InstallRoot + "v2.0.50727\") holds every assembly the real probe loads,
// prints a line per assembly as the real probe does, and exits with 0 only
// when all of them are there.
#include <cstdio>

#include "platform/files.h"
#include "platform/registry.h"
#include "system/registry_read.h"
#include "system/text_convert.h"

namespace {

const wchar_t* const kAssemblies[] = {
    L"System.Drawing",
    L"System.Xml",
    L"System.Windows.Forms",
    L"System.Management",
    L"System.Configuration",
    L"System.Transactions",
    L"System.Data",
    L"Accessibility",
    L"System.ServiceProcess",
    L"System.Configuration.Install",
    L"System.Runtime.Serialization.Formatters.Soap",
};

}  // namespace

int main() {
  std::wstring root;
  if (!system_registry::ReadRegString(platform::RegRoot::kLocalMachine, L"SOFTWARE\\Microsoft\\.NETFramework",
                                      platform::RegView::kDefault, false, L"InstallRoot", 259, &root) ||
      root.empty()) {
    std::printf("Check .Net Framework 2.0 Error: no InstallRoot\n");
    return 1;
  }
  if (root.back() != L'\\') root += L'\\';
  int missing = 0;
  for (const wchar_t* assembly : kAssemblies) {
    const std::string name = WideToUtf8(assembly);
    if (platform::FileExists(root + L"v2.0.50727\\" + assembly + L".dll")) {
      std::printf(".Net Framework 2.0 %s is well.\n", name.c_str());
    } else {
      std::printf("Check .Net Framework 2.0 Error: %s could not be loaded\n", name.c_str());
      ++missing;
    }
  }
  return missing == 0 ? 0 : 2;
}
