/*
 * Checks xml::Parse against the reader's rules: what text, CDATA, entities and attributes read
 * back as, which of several same-named children ChildText takes, how control-character references
 * are handled, which inputs are refused and where the nesting limit lies. Every refused input must
 * also leave the root empty and give a non-empty reason.
 */
#include "config/xml_reader.h"

#include <gtest/gtest.h>

namespace {

// Records a test failure with the parser's reason when the text is refused, yet still returns the
// possibly empty root, so each caller guards its use with ASSERT_TRUE.
std::unique_ptr<xml::Element> MustParse(const std::wstring& text) {
  std::unique_ptr<xml::Element> root;
  std::string error;
  EXPECT_TRUE(xml::Parse(text, &root, &error)) << error;
  return root;
}

TEST(XmlReader, ReadsTextCdataEntitiesAndFirstOfRepeatedNames) {
  // The byte-order mark, the declaration, comments before and after the root and a DOCTYPE without
  // internal subset must all be skipped without error.
  auto root = MustParse(
      L"\xFEFF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><!DOCTYPE Product>\n"
      L"<Product a='1' b=\"x&amp;y\">\n"
      L"  <Url>\n    <![CDATA[http://h/p?a=1&b=<2>]]>\n  </Url>\n"
      L"  <Name>A &lt;&amp;&gt; &#65;&#x42; &quot;q&apos;</Name>\n"
      L"  <Empty></Empty><Closed/>\n"
      L"  <Name>second</Name>\n"
      L"  <Mixed>x<i/>y<!-- skip -->z</Mixed>\n"
      L"  <Spaced>  keep  </Spaced>\n"
      L"</Product>\n<!-- trailing -->\n");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, L"Product");
  EXPECT_EQ(root->Attribute(L"b"), L"x&y");
  // The CDATA content comes back as written, with & and < unescaped, while the newline-and-indent
  // runs around it are dropped as white space only.
  EXPECT_EQ(root->ChildText(L"Url"), L"http://h/p?a=1&b=<2>");
  // The first of the two Name children wins, so "second" is never seen.
  EXPECT_EQ(root->ChildText(L"Name"), L"A <&> AB \"q'");
  // An element with no content, whether open-close or self-closed, yields empty text and not the
  // fallback, which applies only to a missing child.
  EXPECT_EQ(root->ChildText(L"Empty", L"dflt"), L"");
  EXPECT_EQ(root->ChildText(L"Closed", L"dflt"), L"");
  EXPECT_EQ(root->ChildText(L"Missing", L"dflt"), L"dflt");
  // Text on both sides of a child element and a comment is joined in document order.
  EXPECT_EQ(root->ChildText(L"Mixed"), L"xyz");
  EXPECT_EQ(root->ChildText(L"Spaced"), L"  keep  ");
}

TEST(XmlReader, ReadsNonAsciiAndSupplementaryCharacterReferences) {
  auto root = MustParse(L"<a>简体中文 &#x1F600;</a>");
  ASSERT_TRUE(root);
  std::wstring expected = L"简体中文 ";
  // 0x1F600 does not fit in 16 bits, so a 2-byte wchar_t holds it as a surrogate pair and a 4-byte
  // one as a single unit.
  if constexpr (sizeof(wchar_t) == 2) {
    expected += L"\xD83D\xDE00";
  } else {
    expected += static_cast<wchar_t>(0x1F600);
  }
  EXPECT_EQ(root->text, expected);
}

// The installer's own writer puts control characters as references, which
// XML 1.0 refuses; they read back, except inside CDATA, where they are text.
TEST(XmlReader, ReadsControlCharacterReferencesOutsideCdata) {
  // The leading newline and space before the declaration are accepted; the references in the
  // attribute and in text become the characters, while inside CDATA "&#7;" stays as its five
  // characters and the comment adds nothing.
  auto root = MustParse(L"\n <?xml version=\"1.0\"?><a x='&#7;'>&#x1B;&#10;<![CDATA[&#7;]]><!-- &#7; --></a>");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Attribute(L"x"), L"\a");
  EXPECT_EQ(root->text, L"\x1B\n&#7;");
}

TEST(XmlReader, RefusesMalformedDocuments) {
  // Each must fail: no element, unclosed or crossed tags, undeclared entities (also with only an
  // external DTD), references to 0, a surrogate or past the character range, broken attributes,
  // unclosed CDATA or comment, a second root, trailing text, an internal subset, a raw control
  // character, an unclosed HTML page.
  const std::wstring cases[] = {
      L"",
      L"   ",
      L"plain text",
      L"<a>",
      L"<a></b>",
      L"<a><b></a></b>",
      L"<a>&unknown;</a>",
      L"<a>&#0;</a>",
      L"<a>&#xD800;</a>",
      L"<a>&#99999999999;</a>",
      L"<a x=1/>",
      L"<a x=\"1/>",
      L"<a><![CDATA[open</a>",
      L"<a><!-- open</a>",
      L"<a/><b/>",
      L"<a/>trailing",
      L"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
      L"<!DOCTYPE a SYSTEM \"a.dtd\"><a>&e;</a>",
      L"<a>&#xFFFFFFFFFF;</a>",
      L"<a>bell\a</a>",
      L"<html><body>502 Bad Gateway</body>",
  };
  for (const auto& text : cases) {
    std::unique_ptr<xml::Element> root;
    std::string error;
    EXPECT_FALSE(xml::Parse(text, &root, &error)) << "accepted: " << std::string(text.begin(), text.end());
    EXPECT_FALSE(root);
    EXPECT_FALSE(error.empty());
  }
}

TEST(XmlReader, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack) {
  std::wstring deep;
  // 100000 unclosed levels must be refused and the call must return rather than overflow the
  // stack.
  for (int i = 0; i < 100000; ++i) deep += L"<a>";
  std::unique_ptr<xml::Element> root;
  std::string error;
  EXPECT_FALSE(xml::Parse(deep, &root, &error));

  std::wstring fits;
  // Exactly kMaxDepth nested elements must still parse: the limit itself is allowed.
  for (int i = 0; i < xml::kMaxDepth; ++i) fits += L"<a>";
  for (int i = 0; i < xml::kMaxDepth; ++i) fits += L"</a>";
  EXPECT_TRUE(xml::Parse(fits, &root, &error)) << error;
}

}  // namespace
