#include "ui/prompt_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/lang_table.h"
#include "platform/testing/machine_fixture.h"

namespace {

TEST(PromptCatalogue, EachPromptIsItsOwnEntry) {
  // The table is indexed by the enumeration: a missing or moved row would
  // give a prompt another's texts.
  EXPECT_STREQ(PromptSpecOf(Prompt::kOverwrite).content, L"tipmsg_installed");
  EXPECT_STREQ(PromptSpecOf(Prompt::kProductRunning).page, "install_error_software");
  EXPECT_STREQ(PromptSpecOf(Prompt::kNoDiskSpace).contentMore, L"change_dir_or_clean_disk");
  EXPECT_STREQ(PromptSpecOf(Prompt::kFolderNotWritable).page, "install_error_folder");
  EXPECT_EQ(PromptSpecOf(Prompt::kInvalidFolder).type, 2);
  EXPECT_STREQ(PromptSpecOf(Prompt::kDiskFullWhileDownloading).ok, L"clean_disk");
  EXPECT_STREQ(PromptSpecOf(Prompt::kNotSupportX86).ok, L"");
  EXPECT_STREQ(PromptSpecOf(Prompt::kCloseConfirmation).content, L"tipmsg_close");
  EXPECT_EQ(PromptSpecOf(Prompt::kProductValueOffer).type, 3);
  EXPECT_STREQ(PromptSpecOf(Prompt::kReportSent).content, L"reported_tip");
}

using PromptCatalogueTest = platform::testing::MachineTest;

TEST_F(PromptCatalogueTest, EveryKeyIsInTheShippedLanguageTable) {
  LangTable table;
  ASSERT_TRUE(table.loadLangXML(L"Tarnwick"));
  std::set<std::wstring> keys;
  for (int p = 0; p <= static_cast<int>(Prompt::kReportSent); ++p) {
    const PromptSpec& s = PromptSpecOf(static_cast<Prompt>(p));
    for (const wchar_t* key : {s.title, s.content, s.contentMore, s.ok, s.cancel, DefaultTitleKey(s.type)}) {
      if (*key) keys.insert(key);
    }
  }
  for (const std::wstring& key : keys)
    EXPECT_FALSE(table.GetTextOrEmpty(key).empty()) << std::string(key.begin(), key.end());
}

}  // namespace
