/*
 * Tests of ReadProductConfig, which reads a Product XML document into a ProductConfig. Read wraps
 * each body in a Product root. The tests cover defaults, missing versus empty elements,
 * first-occurrence-wins, the x64 group gated by a flag, filtering of dependent items and clipboard
 * gating, and they check that refused documents leave the target as it was.
 */
#include "config/product_config.h"

#include <gtest/gtest.h>

#include "system/deployment.h"

namespace {

// The kOk check is a non-fatal expectation, so a failed read still returns its config and the
// later field checks report too.
ProductConfig Read(const std::wstring& body, bool readX64 = true) {
  ProductConfig config;
  EXPECT_EQ(ReadProductConfig(L"<?xml version=\"1.0\"?><Product>" + body + L"</Product>", readX64, &config),
            ProductXmlResult::kOk);
  return config;
}

TEST(ProductConfig, ServerHostDefaultsAndEndsWithSlash) {
  EXPECT_EQ(Read(L"").ServerHost, deployment::kDefaultServerHost);
  EXPECT_EQ(Read(L"<ServerHost>http://h/api/</ServerHost>").ServerHost, L"http://h/api/");
  // A host already ending in "/" is kept, one without it gains "/", and an explicitly empty
  // element gives an empty host, not the default.
  EXPECT_EQ(Read(L"<ServerHost><![CDATA[http://h/api]]></ServerHost>").ServerHost, L"http://h/api/");
  EXPECT_EQ(Read(L"<ServerHost></ServerHost>").ServerHost, L"");
  EXPECT_EQ(std::wstring(deployment::kDefaultServerHost).back(), L'/');
}

TEST(ProductConfig, MissingAndEmptyElementsDiffer) {
  ProductConfig missing = Read(L"");
  EXPECT_EQ(missing.ProductArg, L"");
  // Missing FoldBottom reads as "1", but an empty FoldBottom below reads as ""; an empty
  // Url_License still falls back to the default.
  EXPECT_EQ(missing.FoldBottom, L"1");
  EXPECT_EQ(missing.Url_License, deployment::kDefaultLicenseUrl);

  ProductConfig empty = Read(L"<ProductArg/><FoldBottom></FoldBottom><Url_License></Url_License>");
  EXPECT_EQ(empty.ProductArg, L"");
  EXPECT_EQ(empty.FoldBottom, L"");
  EXPECT_EQ(empty.Url_License, deployment::kDefaultLicenseUrl);
}

TEST(ProductConfig, ElementsInAnyOrderFirstOneWins) {
  ProductConfig c = Read(
      L"<SceneCode>s1</SceneCode><Dependent/><ProductID>42</ProductID><ProductBrand>B</ProductBrand>"
      L"<ProductID>43</ProductID><Installurl><Url_Install>u</Url_Install><OnlyUseLocalUrl>0</OnlyUseLocalUrl>"
      L"</Installurl><ProductName>N &amp; M</ProductName>");
  // ProductID appears as 42 and then 43, and the first one counts; "&amp;" in ProductName decodes
  // to "&".
  EXPECT_EQ(c.ProductID, L"42");
  EXPECT_EQ(c.ProductBrand, L"B");
  EXPECT_EQ(c.SceneCode, L"s1");
  EXPECT_EQ(c.ProductName, L"N & M");
  EXPECT_EQ(c.Installurl.Url_Install, L"u");
  EXPECT_EQ(c.Installurl.OnlyUseLocalUrl, L"0");
}

TEST(ProductConfig, X64GroupReadOnlyOn64BitWindows) {
  const std::wstring body =
      L"<Downurl_x64><OnlyUseLocalUrl>1</OnlyUseLocalUrl><Url_Down>x64</Url_Down></Downurl_x64>"
      L"<Downurl><Url_Down>x86</Url_Down></Downurl>";
  ProductConfig on64 = Read(body, true);
  EXPECT_EQ(on64.Downurl_x64.Url_Down, L"x64");
  EXPECT_EQ(on64.Downurl_x64.OnlyUseLocalUrl, L"1");
  // With readX64 false the Downurl_x64 group stays empty even though the document carries it,
  // while Downurl is read either way.
  ProductConfig on32 = Read(body, false);
  EXPECT_EQ(on32.Downurl_x64.Url_Down, L"");
  EXPECT_EQ(on32.Downurl.Url_Down, L"x86");
}

TEST(ProductConfig, DependentItemsQualifyWithIdAndAnyUrl) {
  ProductConfig c = Read(
      L"<Dependent>"
      L"<item><ProductID>10819</ProductID><Url_Downx64>u64</Url_Downx64></item>"
      L"<item><ProductID>5</ProductID></item>"
      L"<item><Url_Down>u</Url_Down></item>"
      L"<item><ProductID>7</ProductID><Url_Down>u7</Url_Down><ForceInstall>false</ForceInstall>"
      L"<ForkInstall>1</ForkInstall></item>"
      L"<other><ProductID>8</ProductID><Url_Down>u8</Url_Down></other>"
      L"</Dependent>");
  // itemsRead lists all four item elements, including the id-only and URL-only ones, but not the
  // other element; Dependent keeps just 10819 (Url_Downx64 only) and 7 (Url_Down), which have both
  // an id and a URL.
  ASSERT_EQ(c.itemsRead.size(), 4u);
  EXPECT_EQ(c.itemsRead[1].ProductID, L"5");
  ASSERT_EQ(c.Dependent.size(), 2u);
  EXPECT_EQ(c.Dependent[0].ProductID, L"10819");
  EXPECT_TRUE(c.Dependent[0].IsForced());  // ForceInstall missing counts as "true"
  EXPECT_EQ(c.Dependent[1].ProductID, L"7");
  EXPECT_FALSE(c.Dependent[1].IsForced());
  EXPECT_EQ(c.Dependent[1].ForkInstall, L"1");
}

TEST(ProductConfig, ClipboardKeywordOnlyWithAccess) {
  // With Access 1 the Keyword is read; with Access 0 it is dropped although present.
  EXPECT_EQ(Read(L"<Clipboard><Access>1</Access><Keyword>kw</Keyword></Clipboard>").Clipboard.Keyword, L"kw");
  EXPECT_EQ(Read(L"<Clipboard><Access>0</Access><Keyword>kw</Keyword></Clipboard>").Clipboard.Keyword, L"");
}

TEST(ProductConfig, RefusesBrokenDocumentsAndOtherRoots) {
  ProductConfig config;
  config.ProductName = L"untouched";
  // Unclosed, empty and wrongly rooted documents must all be refused without touching ProductName.
  EXPECT_EQ(ReadProductConfig(L"<Product><ProductName>x</Product>", true, &config), ProductXmlResult::kNotWellFormed);
  EXPECT_EQ(ReadProductConfig(L"", true, &config), ProductXmlResult::kNotWellFormed);
  EXPECT_EQ(ReadProductConfig(L"<Products><ProductName>x</ProductName></Products>", true, &config),
            ProductXmlResult::kNoProduct);
  EXPECT_EQ(config.ProductName, L"untouched");
}

}  // namespace
