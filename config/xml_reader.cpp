#include "config/xml_reader.h"

#include <expat.h>

#include "system/text_convert.h"

namespace xml {
namespace {

bool AllSpace(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The installer writes control characters as numeric references (see
// xml_escape.h), which XML 1.0, and so expat, refuses. Before parsing, each
// such reference outside CDATA sections and comments becomes a reference to
// one of the 32 noncharacters from U+FDD0, which no real text holds; the
// tree's texts map them back.
constexpr unsigned long kControlStandIn = 0xFDD0;

bool IsRefusedControl(unsigned long c) { return c >= 1 && c < 0x20 && c != 0x9 && c != 0xA && c != 0xD; }

// The value of the character reference at `at` ("&#...;"), 0 when there is none.
unsigned long ReferenceAt(const std::string& doc, size_t at, size_t* end) {
  size_t semicolon = doc.find(';', at);
  if (doc.compare(at, 2, "&#") != 0 || semicolon == std::string::npos || semicolon - at > 12) return 0;
  bool hex = doc[at + 2] == 'x';
  std::string digits = doc.substr(at + (hex ? 3 : 2), semicolon - at - (hex ? 3 : 2));
  if (digits.empty() || digits.size() > 8 ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) {
    return 0;
  }
  *end = semicolon + 1;
  return std::stoul(digits, nullptr, hex ? 16 : 10);
}

// False when the document holds no such reference (and is left as it is).
bool StandInForControlReferences(std::string* doc) {
  std::string out;
  bool changed = false;
  for (size_t i = 0; i < doc->size();) {
    const char* skipTo = doc->compare(i, 9, "<![CDATA[") == 0 ? "]]>"
                         : doc->compare(i, 4, "<!--") == 0    ? "-->"
                                                              : nullptr;
    if (skipTo) {
      size_t end = doc->find(skipTo, i);
      end = end == std::string::npos ? doc->size() : end + 3;
      out.append(*doc, i, end - i);
      i = end;
      continue;
    }
    size_t end = 0;
    unsigned long code = (*doc)[i] == '&' ? ReferenceAt(*doc, i, &end) : 0;
    if (IsRefusedControl(code)) {
      out += "&#" + std::to_string(kControlStandIn + code) + ";";
      i = end;
      changed = true;
    } else {
      out += (*doc)[i++];
    }
  }
  if (changed) doc->swap(out);
  return changed;
}

// Builds the element tree from expat's events. Texts are gathered in UTF-8
// and converted once per element.
class TreeBuilder {
 public:
  TreeBuilder(XML_Parser parser, const std::string& input, bool standIns)
      : parser_(parser), input_(input), standIns_(standIns) {
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &TreeBuilder::OnStart, &TreeBuilder::OnEnd);
    XML_SetCharacterDataHandler(parser, &TreeBuilder::OnText);
    XML_SetCdataSectionHandler(parser, &TreeBuilder::OnCdataStart, &TreeBuilder::OnCdataEnd);
    XML_SetStartDoctypeDeclHandler(parser, &TreeBuilder::OnDoctype);
    XML_SetSkippedEntityHandler(parser, &TreeBuilder::OnSkippedEntity);
  }

  std::unique_ptr<Element> TakeRoot() { return std::move(root_); }
  // Our own reason for stopping the parser, empty when expat stopped by itself.
  const std::string& StopReason() const { return stopReason_; }

 private:
  struct Open {
    Element* element;
    std::string text;  // UTF-8 text gathered so far
  };
  XML_Parser parser_;
  const std::string& input_;
  const bool standIns_;  // control characters stand in as noncharacters
  std::unique_ptr<Element> root_;
  std::vector<Open> open_;
  std::string run_;          // pending character data
  bool referenced_ = false;  // the run holds a reference, so its white space was meant
  bool inCdata_ = false;
  std::string stopReason_;

  static TreeBuilder* Self(void* data) { return static_cast<TreeBuilder*>(data); }

  std::wstring Decode(const std::string& utf8) const {
    std::wstring text = Utf8ToWide(utf8);
    if (standIns_) {
      for (wchar_t& c : text) {
        if (static_cast<unsigned long>(c) - kControlStandIn < 0x20) c = static_cast<wchar_t>(c - kControlStandIn);
      }
    }
    return text;
  }

  void Stop(const char* why) {
    stopReason_ = why;
    XML_StopParser(parser_, XML_FALSE);
  }

  // Runs of plain character data that are only white space are left out, so
  // indentation around children and CDATA sections does not count.
  void Flush() {
    if (!open_.empty() && (referenced_ || !AllSpace(run_))) open_.back().text += run_;
    run_.clear();
    referenced_ = false;
  }

  // Expat may still deliver an event or two after a stop; they are dropped.
  bool Stopped() const { return !stopReason_.empty(); }

  static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    TreeBuilder* self = Self(data);
    if (self->Stopped()) return;
    if (static_cast<int>(self->open_.size()) >= kMaxDepth) return self->Stop("nesting too deep");
    self->Flush();
    auto element = std::make_unique<Element>();
    element->name = Utf8ToWide(name);
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
      element->attributes.emplace_back(Utf8ToWide(attributes[i]), self->Decode(attributes[i + 1]));
    }
    Element* raw = element.get();
    if (self->open_.empty()) {
      self->root_ = std::move(element);
    } else {
      self->open_.back().element->children.push_back(std::move(element));
    }
    self->open_.push_back({raw, {}});
  }

  static void OnEnd(void* data, const XML_Char*) {
    TreeBuilder* self = Self(data);
    if (self->Stopped() || self->open_.empty()) return;
    self->Flush();
    self->open_.back().element->text = self->Decode(self->open_.back().text);
    self->open_.pop_back();
  }

  static void OnText(void* data, const XML_Char* text, int length) {
    TreeBuilder* self = Self(data);
    if (self->Stopped() || self->open_.empty()) return;
    if (self->inCdata_) {
      self->open_.back().text.append(text, length);
      return;
    }
    // Expat reports each character or entity reference as an event of its
    // own; the raw input under the event tells it from literal text.
    XML_Index at = XML_GetCurrentByteIndex(self->parser_);
    if (at >= 0 && static_cast<size_t>(at) < self->input_.size() && self->input_[at] == '&') self->referenced_ = true;
    self->run_.append(text, length);
  }

  static void OnCdataStart(void* data) {
    TreeBuilder* self = Self(data);
    self->Flush();
    self->inCdata_ = true;
  }
  static void OnCdataEnd(void* data) { Self(data)->inCdata_ = false; }

  static void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int hasInternalSubset) {
    if (hasInternalSubset) Self(data)->Stop("a DOCTYPE with an internal subset");
  }
  // Only reached when an external DTD might declare the entity: unknown here.
  static void OnSkippedEntity(void* data, const XML_Char*, int) { Self(data)->Stop("unknown entity"); }
};

}  // namespace

const Element* Element::Child(const std::wstring& childName) const {
  for (const auto& child : children) {
    if (child->name == childName) return child.get();
  }
  return nullptr;
}

std::wstring Element::ChildText(const std::wstring& childName, const std::wstring& fallback) const {
  const Element* child = Child(childName);
  return child ? child->text : fallback;
}

std::wstring Element::Attribute(const std::wstring& attributeName) const {
  for (const auto& [name, value] : attributes) {
    if (name == attributeName) return value;
  }
  return L"";
}

bool ParseUtf8(const std::string& utf8, std::unique_ptr<Element>* root, std::string* error) {
  // White space before the XML declaration is tolerated, as it always was;
  // expat would refuse the declaration there.
  size_t start = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  start = utf8.find_first_not_of(" \t\r\n", start);
  std::string input = start == std::string::npos ? std::string() : utf8.substr(start);
  const bool standIns = StandInForControlReferences(&input);

  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) {
    if (error) *error = "out of memory";
    return false;
  }
  TreeBuilder builder(parser, input, standIns);
  bool ok = XML_Parse(parser, input.data(), static_cast<int>(input.size()), XML_TRUE) == XML_STATUS_OK;
  if (!ok && error) {
    std::string why = builder.StopReason().empty() ? XML_ErrorString(XML_GetErrorCode(parser)) : builder.StopReason();
    *error = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " + why;
  }
  XML_ParserFree(parser);
  if (!ok) return false;
  *root = builder.TakeRoot();
  return true;
}

bool Parse(const std::wstring& text, std::unique_ptr<Element>* root, std::string* error) {
  return ParseUtf8(WideToUtf8(text), root, error);
}

}  // namespace xml
