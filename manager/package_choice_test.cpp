#include "manager/package_choice.h"

#include <gtest/gtest.h>

namespace {

DependentItem Dependent(const wchar_t* x86, const wchar_t* x64) {
  DependentItem item;
  item.ProductID = L"77";
  item.Url_Down = x86;
  item.Url_Downx64 = x64;
  return item;
}

TEST(PackageChoice, SixtyFourBitPackagesNeedTheWindowsTheProductAndEveryDependent) {
  struct Case {
    const char* name;
    bool wow64;
    const wchar_t* localX64;
    const wchar_t* serverX64;
    std::vector<DependentItem> dependents;
    bool x64;
  } cases[] = {
      {"32-bit Windows", false, L"l64", L"s64", {}, false},
      {"only the server names a 64-bit package", true, L"", L"s64", {}, true},
      {"only the product configuration names one", true, L"l64", L"", {}, true},
      {"nobody names one", true, L"", L"", {}, false},
      {"a dependent without a 64-bit package",
       true,
       L"l64",
       L"s64",
       {Dependent(L"a", L"a64"), Dependent(L"b", L"")},
       false},
      {"every dependent has one", true, L"l64", L"", {Dependent(L"a", L"a64"), Dependent(L"", L"b64")}, true},
  };
  for (const Case& c : cases) {
    ProductConfig product;
    product.Downurl_x64.Url_Down = c.localX64;
    product.Dependent = c.dependents;
    RuntimeConfig runtime;
    runtime.download_url_x64 = c.serverX64;
    EXPECT_EQ(UsesX64Packages(c.wow64, product, runtime), c.x64) << c.name;
  }
}

TEST(PackageChoice, TheProductTakesTheServersPackageUnlessTheLocalOneIsForced) {
  ProductConfig product;
  product.Downurl.Url_Down = L"local32";
  product.Downurl_x64.Url_Down = L"local64";
  RuntimeConfig runtime;
  runtime.download_url = L"srv32";
  runtime.download_url_x64 = L"srv64";
  runtime.md5 = L"a32";
  runtime.history_md5_32 = L"h32";
  runtime.md5_64 = L"a64";

  PackageSource s = ProductPackage(false, product, runtime);
  EXPECT_EQ(s.url, L"srv32");
  EXPECT_EQ(s.md5List, L"a32,h32");
  EXPECT_FALSE(s.localUrl);
  s = ProductPackage(true, product, runtime);
  EXPECT_EQ(s.url, L"srv64");
  EXPECT_EQ(s.md5List, L"a64,") << "the comma stays when the history digest is missing";

  product.Downurl.OnlyUseLocalUrl = L"1";
  s = ProductPackage(false, product, runtime);
  EXPECT_EQ(s.url, L"local32");
  EXPECT_EQ(s.md5List, L",") << "a local URL comes without digests";
  EXPECT_TRUE(s.localUrl);
  EXPECT_EQ(ProductPackage(true, product, runtime).url, L"srv64") << "each bitness has its own switch";

  runtime.download_url_x64.clear();
  s = ProductPackage(true, product, runtime);
  EXPECT_EQ(s.url, L"local64");
  EXPECT_EQ(s.md5List, L",");
}

TEST(PackageChoice, ADependentsDigestsJoinWithACommaOnlyWhenBothArePresent) {
  struct Case {
    const wchar_t *md5, *history;
    const wchar_t* list;
  } cases[] = {{L"a", L"h", L"a,h"}, {L"a", L"", L"a"}, {L"", L"h", L"h"}, {L"", L"", L""}};
  for (const Case& c : cases) {
    DependentItem item = Dependent(L"u32", L"u64");
    item.md5_64 = c.md5;
    item.history_md5_64 = c.history;
    item.md5 = L"x";
    PackageSource s = DependentPackage(true, item);
    EXPECT_EQ(s.url, L"u64");
    EXPECT_EQ(s.md5List, c.list) << c.md5 << "|" << c.history;
  }
  DependentItem item = Dependent(L"u32", L"u64");
  item.md5 = L"a";
  item.history_md5_32 = L"h";
  EXPECT_EQ(DependentPackage(false, item).url, L"u32");
  EXPECT_EQ(DependentPackage(false, item).md5List, L"a,h");
}

TEST(PackageChoice, InstallTimeOutsideTwoToTenMinutesIsFourMinutes) {
  struct Case {
    const wchar_t* text;
    int seconds;
  } cases[] = {{L"90", 240}, {L"119", 240}, {L"120", 120},  {L"600", 600},  {L"601", 240},
               {L"", 240},   {L"abc", 240}, {L"-300", 240}, {L"180s", 180}, {L"99999999999999999999", 240}};
  for (const Case& c : cases) EXPECT_EQ(InstallSecondsOf(c.text), c.seconds) << c.text;
}

TEST(PackageChoice, TheStartupProductIsTheProductItselfWhenNoneIsNamed) {
  struct Case {
    const wchar_t* startup;
    const wchar_t* productId;
    int id;
  } cases[] = {{L"", L"10527", 10527},
               {L"0", L"10527", 10527},
               {L"10819", L"10527", 10819},
               {L"", L"", 0},
               {L"99999999999", L"10527", 0}};
  for (const Case& c : cases) {
    ProductConfig product;
    product.StartupProduct = c.startup;
    product.ProductID = c.productId;
    EXPECT_EQ(StartupProductId(product), c.id) << c.startup;
  }
}

}  // namespace
