#include "tools/kiv_platform/runtime_answer.h"

#include "config/xml_escape.h"
#include "system/text_convert.h"

namespace kiv_platform {
namespace {

// Which digest and size elements go with a package element.
struct PackageElements {
  const char* url;
  const char* md5;
  const char* size;  // nullptr: the answer carries no size for it
};
constexpr PackageElements kPackageElements[] = {
    {"download_url", "md5", "filesize"},
    {"download_url_x64", "md5_64", nullptr},
    {"Url_Down", "md5", "filesize"},
    {"Url_Downx64", "md5_64", nullptr},
};

void Element(const std::string& name, const std::string& text, std::string* xml) {
  *xml += "<" + name + ">" + WideToUtf8(xml::EscapeText(Utf8ToWide(text))) + "</" + name + ">";
}

void PackageElementsFor(const std::vector<PackageRef>& packages, const std::string& packageBase,
                        PackageDigests& digests, std::string* xml, std::string* missing) {
  for (const PackageRef& ref : packages) {
    PackageFacts facts = digests.Describe(ref.file);
    if (!facts.present) {
      *missing += (missing->empty() ? "" : ",") + ref.file;
      continue;
    }
    Element(ref.element, packageBase + ref.file, xml);
    for (const PackageElements& known : kPackageElements) {
      if (ref.element != known.url) continue;
      Element(known.md5, facts.md5, xml);
      if (known.size != nullptr) Element(known.size, std::to_string(facts.size), xml);
    }
  }
}

}  // namespace

std::string BuildRuntimeAnswer(const PlatformConfig& config, const std::string& packageBase, PackageDigests& digests,
                               std::string* missing) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<twrp><downloader><runtime>";
  for (const auto& [name, text] : config.runtime) Element(name, text, &xml);
  PackageElementsFor(config.packages, packageBase, digests, &xml, missing);
  xml += "</runtime><bind>";
  for (const BindProduct& product : config.bind) {
    xml += "<item>";
    for (const auto& [name, text] : product.elements) Element(name, text, &xml);
    PackageElementsFor(product.packages, packageBase, digests, &xml, missing);
    xml += "</item>";
  }
  xml += "</bind></downloader></twrp>\n";
  return xml;
}

}  // namespace kiv_platform
