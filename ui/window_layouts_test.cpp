// The main window's and the dialogs' pure layouts, and the checks of what
// users and other processes hand the window.
#include <gtest/gtest.h>

#include "ui/agreement_line.h"
#include "ui/copy_data_text.h"
#include "ui/language_choice.h"
#include "ui/message_box_layout.h"
#include "ui/privacy_box_layout.h"
#include "ui/redeem_email.h"

namespace {

using toolkit::Rect;
using toolkit::Size;

TEST(AgreementLineTest, FitsOnOneLineBelow480Pixels) {
  // 100 + 60 + 20 + 80 + 36 = 296, tail 50 + 5: 351.
  AgreementLine line = LayOutAgreementLine({{100, 14}, {60, 14}, {20, 14}, {80, 14}, {50, 14}});
  EXPECT_EQ(line.totalWidth, 351);
  EXPECT_EQ(line.secondWidth, 0);
  const int x1 = (600 - 351) / 2;
  EXPECT_EQ(line.check, (Rect{x1, 330, x1 + 16, 346}));
  EXPECT_EQ(line.agree, (Rect{x1 + 21, 330, x1 + 21 + 102, 346}));
  EXPECT_EQ(line.privacy.left, x1 + 21 + 100 + 5);
  EXPECT_EQ(line.conjunction.left, line.privacy.left + 65);
  EXPECT_EQ(line.eula.left, line.conjunction.left + 25);
  EXPECT_EQ(line.tail.left, line.eula.left + 85);
  EXPECT_EQ(line.tail.top, 330);
  EXPECT_TRUE(line.tailShown);
}

TEST(AgreementLineTest, SplitsBeforeThePrivacyLinkAndHidesAnEmptyTail) {
  // 300 + 60 + 20 + 80 + 36 = 496: two lines, the links together on the second.
  AgreementLine line = LayOutAgreementLine({{300, 14}, {60, 14}, {20, 14}, {80, 14}, {0, 14}});
  EXPECT_FALSE(line.tailShown);
  EXPECT_EQ(line.secondWidth, 80 + 60 + 20 + 10);
  EXPECT_EQ(line.firstWidth, 321);
  EXPECT_EQ(line.check.top, 320);
  EXPECT_EQ(line.privacy, (Rect{(600 - 170) / 2, 340, (600 - 170) / 2 + 62, 356}));
  EXPECT_EQ(line.conjunction.left, line.privacy.left + 65);
  EXPECT_EQ(line.eula.top, 340);
}

TEST(AgreementLineTest, SplitsAfterThePrivacyLinkWhenTheLinksAloneAreTooWide) {
  AgreementLine line = LayOutAgreementLine({{100, 14}, {200, 14}, {30, 14}, {250, 14}, {0, 14}});
  // second = 250 + 200 + 30 + 10 = 490 > 480: less the privacy link.
  EXPECT_EQ(line.secondWidth, 490 - 205);
  EXPECT_EQ(line.firstWidth, 200 + 100 + 26);
  const int x1 = (600 - 326) / 2, x2 = (600 - 285) / 2;
  EXPECT_EQ(line.privacy.left, x1 + 21 + 100 + 5);
  EXPECT_EQ(line.privacy.top, 320);
  EXPECT_EQ(line.conjunction, (Rect{x2, 340, x2 + 32, 356}));
  EXPECT_EQ(line.eula.left, x2 + 35);
}

TEST(MessageBoxLayoutTest, NeverShorterThanItsWidthAndGrowsWithItsContent) {
  MessageBoxFacts facts;
  facts.content = {24, 100, 224, 140};
  facts.ok = {24, 150, 224, 186};
  facts.cancel = {24, 194, 224, 230};
  facts.hasContent = true;
  facts.contentHeight = 20;
  MessageBoxPlaces places = LayOutMessageBox(facts);  // no buttons
  EXPECT_EQ(places.window, (Size{248, 248}));
  EXPECT_TRUE(places.closeShown);

  facts.contentHeight = 300;  // a long text pushes both buttons down
  facts.hasOk = facts.hasCancel = true;
  places = LayOutMessageBox(facts);
  EXPECT_EQ(places.content, (Rect{24, 100, 224, 400}));
  EXPECT_EQ(places.ok.top, 408);
  EXPECT_EQ(places.cancel.top, 408 + 36 + 8);
  EXPECT_EQ(places.window.height, 452 + 36 + 32);

  facts.type = 3;  // an offer: the title on top, no close button, a wider gap
  facts.titleHeight = 30;
  facts.contentHeight = 10;
  places = LayOutMessageBox(facts);
  EXPECT_FALSE(places.closeShown);
  EXPECT_EQ(places.title, (Rect{0, 40, 248, 70}));
  EXPECT_EQ(places.content.top, 90);
  EXPECT_EQ(places.ok.top, 90 + 40 + 28);
}

TEST(PrivacyBoxLayoutTest, CountsLinesIn195PixelStepsAndStacksTheLinks) {
  PrivacyBoxPlaces p = LayOutPrivacyBox({195, 100, 40, 10, 50, 0});
  EXPECT_EQ(p.titleLines, 2);  // exactly 195 pixels take two lines
  EXPECT_EQ(p.title, (Rect{24, 36, 224, 76}));
  EXPECT_EQ(p.content.top, 84);
  EXPECT_EQ(p.linkLines, 1);
  const int x = (190 - 40 - 10 - 50) / 2 + 24;
  EXPECT_EQ(p.privacy, (Rect{x, 104, x + 42, 124}));
  EXPECT_EQ(p.eula.left, x + 40 + 5 + 10 + 5);
  EXPECT_FALSE(p.tailShown);
  EXPECT_EQ(p.window, (Size{248, 104 + 20 + 128}));
  EXPECT_EQ(p.notAgree.top, p.window.height - 64);

  p = LayOutPrivacyBox({10, 10, 190, 20, 190, 30});  // links on three lines, a tail
  EXPECT_EQ(p.linkLines, 3);
  EXPECT_EQ(p.conjunction.top, p.privacy.top + 20);
  EXPECT_EQ(p.eula.top, p.privacy.top + 40);
  EXPECT_EQ(p.tail.top, p.eula.top + 20);
  EXPECT_EQ(p.window.height, p.tail.top + 20 + 128);
}

TEST(RedeemEmailTest, ChecksEmptinessLengthInBytesAndForm) {
  const std::string fifty = std::string(44, 'a') + "@b.com";
  const std::pair<std::string, EmailCheck> cases[] = {
      {"", EmailCheck::kEmpty},
      {fifty, EmailCheck::kOk},
      {"a" + fifty, EmailCheck::kTooLong},
      {"user@host", EmailCheck::kInvalid},
      {"first.last@host.com", EmailCheck::kInvalid},
      {"a_b-c@x-y.z_w.cn", EmailCheck::kOk},
      {"a@b.", EmailCheck::kInvalid},
      {"a@@b.c", EmailCheck::kInvalid},
      {"@b.c", EmailCheck::kInvalid},
      {"a@.b.c", EmailCheck::kInvalid},
      {"a@b..c", EmailCheck::kInvalid},
      {"a@b.c@d.e", EmailCheck::kInvalid},
      {"a b@c.d", EmailCheck::kInvalid},
      {"a@b.c\n", EmailCheck::kInvalid},
      {"\xC3\xA9@b.com", EmailCheck::kInvalid},  // é: not a letter of the pattern
      {std::string(16, '\xE4') + std::string(32, 'a') + "@b.c", EmailCheck::kTooLong},  // bytes, not characters
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(CheckRedeemEmail(address), expected) << address;
}

std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

TEST(CopyDataTextTest, ReadsBoundedTextsAndRefusesWhatCannotBeOne) {
  EXPECT_EQ(CopyDataText(Utf16(u"track:a=1")), std::wstring(L"track:a=1"));
  EXPECT_EQ(CopyDataText(Utf16(u"ok") + std::string("\0\0junk", 6)), std::wstring(L"ok"));  // up to the terminator
  EXPECT_EQ(CopyDataText(Utf16(u"\x5b89\x88c5")), std::wstring(L"\x5b89\x88c5"));
  const std::string refused[] = {
      "",     // nothing
      "abc",  // odd byte count
      Utf16(u"a\x0001"
            u"b"),                                         // control character
      std::string(2, '\0'),                                // empty text
      Utf16(std::u16string(kMaxCopyDataChars + 1, u'x')),  // too long
  };
  for (const std::string& bytes : refused) EXPECT_EQ(CopyDataText(bytes), std::nullopt) << bytes.size();
  EXPECT_TRUE(CopyDataText(Utf16(std::u16string(kMaxCopyDataChars, u'x'))).has_value());
}

TEST(LanguageChoiceTest, RemovesUnlistedLanguagesAndReplacesARemovedCurrentOne) {
  const std::vector<std::wstring> table{L"A", L"B", L"C"};
  LanguageChoice choice = ChooseLanguages(table, L"A,B", L"C", L"C");
  EXPECT_EQ(choice.items, (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(choice.current, L"A");
  EXPECT_EQ(choice.resetIndex, 2);
  EXPECT_EQ(choice.selected, 0);

  choice = ChooseLanguages(table, L"A,B", L"B", L"B");
  EXPECT_EQ(choice.current, L"B");
  EXPECT_EQ(choice.resetIndex, -1);
  EXPECT_EQ(choice.selected, 1);

  choice = ChooseLanguages(table, L"", L"C", L"C");  // no list: all stay
  EXPECT_EQ(choice.items, table);
  EXPECT_EQ(choice.selected, 2);
}

}  // namespace
