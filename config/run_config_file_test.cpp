/*
 * Tests of the run configuration file. RunConfigDocument writes a RunConfig as a UTF-8 XML
 * document, ReadRunConfigDocument reads one back into an existing RunConfig, and IsResumeStatus
 * interprets its Status. AllFields fills every field from a shared prefix, and ExpectSame compares
 * all six fields. Together they check that any value survives a round trip, that only present
 * children overwrite fields, and that broken or truncated documents change nothing.
 */
#include "config/run_config_file.h"

#include <gtest/gtest.h>

namespace {

// Each field gets the prefix plus its own suffix, except AgreeExtInstall, which is the prefix
// alone, so an empty prefix also tests an empty value.
RunConfig AllFields(const std::wstring& prefix) {
  RunConfig config;
  config.Status = prefix + L"1";
  config.JoinExp = prefix + L"j";
  config.SelectLang = prefix + L"Pусский";
  config.InstallPath = prefix + L"C:\\Program Files (x86)\\";
  config.AgreeExtInstall = prefix;
  config.TmpPackagePath = prefix + L"D:\\dl\\setup.exe.~P2S";
  return config;
}

void ExpectSame(const RunConfig& a, const RunConfig& b) {
  EXPECT_EQ(a.Status, b.Status);
  EXPECT_EQ(a.JoinExp, b.JoinExp);
  EXPECT_EQ(a.SelectLang, b.SelectLang);
  EXPECT_EQ(a.InstallPath, b.InstallPath);
  EXPECT_EQ(a.AgreeExtInstall, b.AgreeExtInstall);
  EXPECT_EQ(a.TmpPackagePath, b.TmpPackagePath);
}

TEST(RunConfigFileTest, EveryValueReadsBackAsWritten) {
  // The values cover markup characters, text resembling CDATA and references, characters beyond
  // the basic plane, white-space-only and padded strings, line breaks and other control
  // characters; all must come back unchanged.
  const std::wstring values[] = {
      L"",
      L"a \"quoted\" & <tagged> 'word'",
      L"]]> &amp; &#38; <![CDATA[",
      L"中文简体 العربية 𝄞",  // outside the basic plane too
      L" ",
      L"\t\r\n",
      L"  padded  ",
      L"line one\r\nline two",
      L"bell\x07 and escape\x1b",
  };
  for (const std::wstring& value : values) {
    SCOPED_TRACE(testing::PrintToString(value));
    const RunConfig written = AllFields(value);
    RunConfig read;
    std::string error;
    ASSERT_TRUE(ReadRunConfigDocument(RunConfigDocument(written), &read, &error)) << error;
    ExpectSame(read, written);
  }
}

TEST(RunConfigFileTest, DocumentIsUtf8WithTheDeclarationAndTheElementsInOrder) {
  RunConfig config;
  config.SelectLang = L"中文简体";
  const std::string document = RunConfigDocument(config);
  EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>", 0), 0u);
  EXPECT_NE(document.find("<SelectLang>\xE4\xB8\xAD\xE6\x96\x87\xE7\xAE\x80\xE4\xBD\x93</SelectLang>"),
            std::string::npos);
  size_t last = 0;
  // Each marker must appear after the previous one. For a config with only SelectLang set, the
  // document shows Status 0, AgreeExtInstall 1 and the other fields empty.
  for (const char* element : {"<Status>0<", "<JoinExp><", "<SelectLang>", "<InstallPath><", "<AgreeExtInstall>1<",
                              "<TmpPackagePath><", "</config>"}) {
    size_t at = document.find(element);
    ASSERT_NE(at, std::string::npos) << element;
    EXPECT_GT(at, last) << element;
    last = at;
  }
}

TEST(RunConfigFileTest, PresentChildrenReplaceTheirFieldsInAnyOrder) {
  RunConfig config = AllFields(L"old ");
  std::string error;
  ASSERT_TRUE(
      ReadRunConfigDocument("<config><TmpPackagePath>t</TmpPackagePath><AgreeExtInstall/><Unknown>u</Unknown>"
                            "<Status>1</Status><Status>0</Status></config>",
                            &config, &error));
  EXPECT_EQ(config.Status, L"1");  // the first element of a name counts
  // An empty element empties its field and the unknown element is ignored. Fields with no element,
  // here JoinExp and InstallPath, keep their old values.
  EXPECT_EQ(config.AgreeExtInstall, L"");
  EXPECT_EQ(config.TmpPackagePath, L"t");
  EXPECT_EQ(config.JoinExp, L"old j");
  EXPECT_EQ(config.InstallPath, L"old C:\\Program Files (x86)\\");
}

TEST(RunConfigFileTest, BrokenFilesChangeNothing) {
  // These are an empty input, a three-byte prefix alone, binary garbage, the wrong root name, a
  // second root, an unclosed root, an undefined entity and an embedded NUL; each must fail with a
  // message and leave the config as it was.
  const std::string broken[] = {
      "",
      "\xEF\xBB\xBF",
      "garbage \x01\x02\xFF",
      "<Config><Status>1</Status></Config>",
      "<config><Status>1</Status></config><config/>",
      "<config><Status>1</Status>",
      "<config><Status>&bogus;</Status></config>",
      std::string("<config><Status>1") + '\0' + "</Status></config>",
  };
  for (const std::string& bytes : broken) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    RunConfig config = AllFields(L"kept ");
    std::string error;
    EXPECT_FALSE(ReadRunConfigDocument(bytes, &config, &error));
    EXPECT_FALSE(error.empty());
    ExpectSame(config, AllFields(L"kept "));
  }
}

TEST(RunConfigFileTest, ATruncatedFileIsEitherWholeOrIgnored) {
  const RunConfig written = AllFields(L"é & ");
  const std::string document = RunConfigDocument(written);
  // complete is the offset just past the nine characters of "</config>". Every shorter prefix must
  // fail and leave a default RunConfig, and every prefix from there on must read back the whole
  // config.
  const size_t complete = document.find("</config>") + 9;
  for (size_t length = 0; length < document.size(); ++length) {
    RunConfig read;
    std::string error;
    bool ok = ReadRunConfigDocument(document.substr(0, length), &read, &error);
    EXPECT_EQ(ok, length >= complete) << length;
    ExpectSame(read, ok ? written : RunConfig());
  }
}

TEST(RunConfigFileTest, ResumeMeansStatusOfDecimalValueOne) {
  // Resume needs Status to parse as decimal 1, allowing surrounding spaces, leading zeros and a
  // plus sign. 4294967297 is 2^32 + 1, which a 32-bit parse would wrap to 1, so it must not count.
  const std::pair<std::wstring, bool> cases[] = {
      {L"1", true},
      {L"1 ", true},
      {L"01", true},
      {L" 1", true},
      {L"+1", true},
      {L"0", false},
      {L"2", false},
      {L"yes", false},
      {L"", false},
      {L"-1", false},
      {L"11", false},
      {L"4294967297", false},
      {L"99999999999999999999999", false},
  };
  for (const auto& [status, resume] : cases) {
    EXPECT_EQ(IsResumeStatus(status), resume) << testing::PrintToString(status);
  }
}

}  // namespace
