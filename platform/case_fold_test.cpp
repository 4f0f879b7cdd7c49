#include "platform/case_fold.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

std::string Hex(const std::wstring& text) {
  std::string hex;
  for (wchar_t unit : text) hex += std::to_string(static_cast<uint32_t>(unit)) + " ";
  return hex;
}

TEST(CaseFoldTest, NamesMatchAsWindowsUpperCasesThem) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
  };
  const Case cases[] = {
      {L"Program Files\\Kiv", L"PROGRAM FILES\\kiv", true},
      {L"a1_-.~", L"A1_-.~", true},
      {L"\u00e4rger.txt", L"\u00c4RGER.TXT", true},          // ä, Ä
      {L"\u00ff", L"\u0178", true},                          // ÿ, Ÿ outside Latin-1
      {L"\u00b5", L"\u039c", true},                          // micro sign, Greek capital mu
      {L"\u03b1\u03c3\u03c2", L"\u0391\u03a3\u03a3", true},  // ασς, ΑΣΣ: both sigmas
      {L"\u0434\u043e\u043c", L"\u0414\u041e\u041c", true},  // дом, ДОМ
      {L"\uff41", L"\uff21", true},                          // fullwidth a, A
      {L"\u1f80", L"\u1f88", true},                          // ᾀ upper-cases to its title-case form
      {L"i", L"I", true},                                    // no Turkish rule
      {L"\u0131", L"I", false},                              // dotless ı stays itself
      {L"\u0130", L"i", false},                              // dotted İ stays itself
      {L"\u017f", L"S", false},                              // long s stays itself
      {L"\u212a", L"k", false},                              // Kelvin sign stays itself
      {L"\u00df", L"SS", false},                             // ß is never two letters
      {L"\u00df", L"\u1e9e", false},                         // nor capital sharp s
      {L"\U0001F600", L"\U0001F600", true},
      {L"report", L"reports", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.a) + "/ " + Hex(c.b));
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualsIgnoreCase(c.b, c.a), c.equal);
    EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.equal);
  }
  EXPECT_EQ(FoldCase(L"stra\u00dfe \u0131"), L"STRA\u00dfE \u0131");
}

TEST(CaseFoldTest, OrderIsThatOfTheUpperCasedUnits) {
  EXPECT_LT(CompareIgnoreCase(L"apple", L"Banana"), 0);
  EXPECT_GT(CompareIgnoreCase(L"_x", L"a"), 0) << "'_' sorts after the capital letters";
  EXPECT_LT(CompareIgnoreCase(L"Zeta", L"\u00e4"), 0);
  EXPECT_LT(CompareIgnoreCase(L"Ab", L"abc"), 0);
  EXPECT_EQ(CompareIgnoreCase(L"ABC", L"abc"), 0);
}

}  // namespace
}  // namespace platform
