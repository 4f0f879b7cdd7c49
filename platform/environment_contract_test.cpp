// Contract of the process environment: setting, reading and removing a
// variable, as both backends must do it.
#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/testing/scratch_fixture.h"
#include "platform/win_error.h"

namespace platform {
namespace {

using EnvironmentContractTest = testing::ScratchTest;

TEST_F(EnvironmentContractTest, SetReadAndRemoveAVariable) {
  const std::wstring name = L"KIV_CONTRACT_VARIABLE";
  ASSERT_TRUE(SetEnvironmentValue(name, L"first value"));
  std::wstring value;
  EXPECT_EQ(GetEnvironmentValue(L"kiv_contract_variable", 260, &value), 11u) << "names are case-blind";
  EXPECT_EQ(value, L"first value");
  ASSERT_TRUE(SetEnvironmentValue(L"Kiv_Contract_Variable", L""));
  EXPECT_EQ(GetEnvironmentValue(name, 260, &value), 0u) << "an empty value still exists";
  EXPECT_EQ(GetLastErrorCode(), kErrorSuccess);
  ASSERT_TRUE(SetEnvironmentValue(name, nullptr));
  EXPECT_EQ(GetEnvironmentValue(name, 260, &value), 0u);
  EXPECT_EQ(GetLastErrorCode(), kErrorEnvVarNotFound);
}

TEST_F(EnvironmentContractTest, NamesAreCaseBlindBeyondAscii) {
  ASSERT_TRUE(SetEnvironmentValue(L"KIV_\u00c4RGER_\u03a3", L"x"));  // ÄRGER_Σ
  std::wstring value;
  EXPECT_EQ(GetEnvironmentValue(L"kiv_\u00e4rger_\u03c3", 260, &value), 1u);  // ärger_σ
  ASSERT_TRUE(SetEnvironmentValue(L"KIV_STRA\u00dfE", L"x"));
  EXPECT_EQ(GetEnvironmentValue(L"KIV_STRASSE", 260, &value), 0u) << "\u00df is not SS";
  SetEnvironmentValue(L"KIV_\u00c4RGER_\u03a3", nullptr);
  SetEnvironmentValue(L"KIV_STRA\u00dfE", nullptr);
}

TEST_F(EnvironmentContractTest, ANameHoldingAnEqualsSignIsRefused) {
  EXPECT_FALSE(SetEnvironmentValue(L"KIV_A=B", L"x"));
  EXPECT_EQ(GetLastErrorCode(), kErrorInvalidParameter);
  std::wstring value;
  EXPECT_EQ(GetEnvironmentValue(L"KIV_A", 260, &value), 0u);
}

TEST_F(EnvironmentContractTest, TheWindowsFolderIsTheSystemsNotTheVariables) {
  std::wstring before;
  ASSERT_TRUE(GetSystemWindowsFolder(&before));
  ASSERT_GE(before.size(), 4u);
  EXPECT_EQ(before.substr(1, 2), L":\\");
  EXPECT_NE(before.back(), L'\\');
  std::wstring windir;
  const bool hadWindir = GetEnvironmentValue(L"windir", 260, &windir) != 0;
  ASSERT_TRUE(SetEnvironmentValue(L"windir", L"C:\\Users\\Public\\Planted"));
  std::wstring after;
  EXPECT_TRUE(GetSystemWindowsFolder(&after));
  SetEnvironmentValue(L"windir", hadWindir ? windir.c_str() : nullptr);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace platform
