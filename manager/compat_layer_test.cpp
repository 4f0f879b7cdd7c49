#include "manager/compat_layer.h"

#include <gtest/gtest.h>

TEST(CompatLayerTest, OnlyListsOfKnownNamesPass) {
  struct Case {
    const wchar_t* layer;
    bool known;
  } cases[] = {
      {L"WIN7RTM", true},
      {L"~ WIN7RTM RUNASADMIN", true},
      {L"winxpsp3 highdpiaware", true},
      {L"", false},
      {L"~", false},
      {L"WIN7RTM ~", false},
      {L"WIN7RTM  RUNASADMIN", false},
      {L" WIN7RTM", false},
      {L"WIN7RTM\tRUNASADMIN", false},
      {L"WIN7RTM\nRUNASADMIN", false},
      {L"InjectDll C:\\evil.dll", false},
      {L"WIN7RTM;RUNASADMIN", false},
      {L"~ WIN7RTM RUNASADMIN HIGHDPIAWARE DISABLEDWM 256COLOR", false},  // 53 characters
  };
  for (const Case& c : cases) {
    std::string shown(c.layer, c.layer + wcslen(c.layer));
    EXPECT_EQ(IsKnownCompatLayer(c.layer), c.known) << "[" << shown << "]";
  }
}
