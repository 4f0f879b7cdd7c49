/*
 * Checks, in a scratch folder, the written file's name and exact text, that values cannot break
 * the JSON, and the path returned on a failed write.
 */
#include "manager/host_info_file.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/testing/scratch_fixture.h"

namespace {

using HostInfoFileTest = platform::testing::ScratchTest;

TEST_F(HostInfoFileTest, TheFileHoldsOneLineOfJsonInUtf8) {
  HostInfo info{L"10527", L"5.2.1", L"3.0.5.7", L"日本語"};
  // The fixed timestamp makes the name predictable; the exact text pins key order and spelling and
  // that no blank or line end is added.
  const std::wstring path = WriteHostInfoFile(Scratch(), L"20261212203000", info);
  EXPECT_EQ(path, Scratch() + L"kiv_fork_msw_20261212203000.txt");
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, &text));
  EXPECT_EQ(text,
            "{\"product_id\":\"10527\",\"prodcutver\":\"5.2.1\",\"kivversion\":\"3.0.5.7\","
            "\"selectlang\":\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\"}");
}

TEST_F(HostInfoFileTest, ValuesCanNotAddMembersOrLines) {
  // The second value holds a quote and comma that would add a second product_id if written raw;
  // the last holds CR, LF and a backslash.
  HostInfo info{L"1", L"2\",\"product_id\":\"666", L"3", L"a\r\nb\\"};
  const std::string text = HostInfoText(info);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  cJSON* json = cJSON_Parse(text.c_str());
  ASSERT_NE(json, nullptr) << text;
  EXPECT_STREQ(cJSON_GetObjectItem(json, "product_id")->valuestring, "1");
  EXPECT_STREQ(cJSON_GetObjectItem(json, "prodcutver")->valuestring, "2\",\"product_id\":\"666");
  EXPECT_STREQ(cJSON_GetObjectItem(json, "selectlang")->valuestring, "a\r\nb\\");
  cJSON_Delete(json);
}

TEST_F(HostInfoFileTest, AnUnwritablePlaceStillGivesThePath) {
  // For a folder that does not exist the path still comes back and no file appears.
  const std::wstring missing = Scratch() + L"no such folder\\";
  EXPECT_EQ(WriteHostInfoFile(missing, L"1", HostInfo{}), missing + L"kiv_fork_msw_1.txt");
  EXPECT_FALSE(platform::FileExists(missing + L"kiv_fork_msw_1.txt"));
}

}  // namespace
