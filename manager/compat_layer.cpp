#include "manager/compat_layer.h"

#include <algorithm>
#include <cwctype>

namespace {

constexpr size_t kLayerChars = 50;

// The layer names the compatibility tab and the program compatibility
// assistant write.
constexpr const wchar_t* kKnownLayers[] = {
    L"WIN95",        L"WIN98",         L"NT4SP5",       L"WIN2000",          L"WINXPSP2",
    L"WINXPSP3",     L"VISTARTM",      L"VISTASP1",     L"VISTASP2",         L"WIN7RTM",
    L"WIN8RTM",      L"WIN81RTM",      L"RUNASADMIN",   L"RUNASINVOKER",     L"HIGHDPIAWARE",
    L"DPIUNAWARE",   L"GDIDPISCALING", L"256COLOR",     L"16BITCOLOR",       L"640X480",
    L"DISABLETHEMES", L"DISABLEDWM",   L"DISABLEDXMAXIMIZEDWINDOWEDMODE",
};

bool IsKnownName(std::wstring name) {
  std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towupper(c); });
  return std::any_of(std::begin(kKnownLayers), std::end(kKnownLayers), [&](const wchar_t* known) { return name == known; });
}

}  // namespace

bool IsKnownCompatLayer(const std::wstring& layer) {
  if (layer.empty() || layer.size() > kLayerChars) return false;
  // Single blanks between names, none around them: the exact form Windows
  // writes, so nothing else can ride along in the value.
  const bool plain = std::all_of(layer.begin(), layer.end(), [](wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L' ' || c == L'~';
  });
  if (!plain || layer.front() == L' ' || layer.back() == L' ' || layer.find(L"  ") != std::wstring::npos) return false;
  bool any = false;
  for (size_t start = 0; start < layer.size();) {
    const size_t blank = std::min(layer.find(L' ', start), layer.size());
    const std::wstring name = layer.substr(start, blank - start);
    if (!(start == 0 && name == L"~")) {  // the optional leading mark
      if (!IsKnownName(name)) return false;
      any = true;
    }
    start = blank + 1;
  }
  return any;
}
