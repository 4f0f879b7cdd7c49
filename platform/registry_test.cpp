// Contract of the registry: seeded values, views under WOW64, key creation,
// buffer limits, enumeration, and the raw value forms. Runs on the simulated
// machine and on the real one, below keys of its own that it removes.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/testing/machine_fixture.h"
#include "platform/win_error.h"

namespace platform {
namespace {

// The key every test works below, under HKCU and under HKLM\SOFTWARE.
const std::wstring kKey = L"Software\\KivRegistryTest";

class RegistryTest : public testing::MachineTest {
 protected:
  // Tests below create kKey under both HKCU and HKLM, so both roots go to RemoveKeyAfterwards.
  void SetUp() override {
    MachineTest::SetUp();
    RemoveKeyAfterwards(RegRoot::kCurrentUser, kKey);
    RemoveKeyAfterwards(RegRoot::kLocalMachine, kKey);
  }
  // Any error becomes nullptr, so tests check only presence. The defaults open an existing key
  // with full access in the process's own view.
  static std::unique_ptr<RegKey> Open(RegRoot root, const std::wstring& path, RegView view = RegView::kDefault,
                                      uint32_t access = kRegAll, bool create = false) {
    std::unique_ptr<RegKey> key;
    uint32_t result = OpenRegKey(root, path, access, view, create, &key);
    return result == kErrorSuccess ? std::move(key) : nullptr;
  }
  // Any failed query reads as "<missing>", including data larger than 4096 bytes.
  static std::wstring Text(RegKey& key, const std::wstring& name) {
    RegValue value;
    return key.QueryValue(name, &value, 4096) == kErrorSuccess ? RegValueText(value) : L"<missing>";
  }
};

TEST_F(RegistryTest, ProfileSeedsEveryValueType) {
  USE_PROFILE(R"({"registry": {"HKLM\\SOFTWARE\\KivRegistryTest": {
      "": "default text", "Name": "text", "Count": 17,
      "Path": {"type": "REG_EXPAND_SZ", "data": "%TEMP%\\x"},
      "List": {"type": "REG_MULTI_SZ", "data": ["one", "two"]},
      "Flag": {"type": "REG_DWORD", "data": 4294967295},
      "Big": {"type": "REG_DWORD_BIG_ENDIAN", "data": 258},
      "Blob": {"type": "REG_BINARY", "data": "00ff10"},
      "Wide": {"type": "REG_QWORD", "data": 4294967296}}}})");
  // Opened read-only through the 64-bit view, spelled in different case from the seed's key name.
  auto key = Open(RegRoot::kLocalMachine, L"software\\KIVREGISTRYTEST", RegView::k64, kRegRead);
  ASSERT_TRUE(key);
  EXPECT_EQ(Text(*key, L""), L"default text");
  EXPECT_EQ(Text(*key, L"name"), L"text") << "value names are case-blind";
  RegValue value;
  uint32_t number = 0;
  // A plain JSON number comes back as a DWORD, so 4 bytes of room are enough.
  ASSERT_EQ(key->QueryValue(L"Count", &value, 4), kErrorSuccess);
  EXPECT_TRUE(RegValueDword(value, &number));
  EXPECT_EQ(number, 17u);
  ASSERT_EQ(key->QueryValue(L"Path", &value, 100), kErrorSuccess);
  EXPECT_EQ(value.type, kRegExpandSz);
  EXPECT_EQ(RegValueText(value), L"%TEMP%\\x");
  ASSERT_EQ(key->QueryValue(L"List", &value, 100), kErrorSuccess);
  EXPECT_EQ(value.type, kRegMultiSz);
  EXPECT_EQ(RegValueMultiText(value), (std::vector<std::wstring>{L"one", L"two"}));
  // "one\0two\0" plus the list's final NUL is 9 UTF-16 units, which is 18 bytes.
  EXPECT_EQ(value.data.size(), 18u) << "each string and the list end in a NUL";
  ASSERT_EQ(key->QueryValue(L"Flag", &value, 4), kErrorSuccess);
  EXPECT_TRUE(RegValueDword(value, &number));
  EXPECT_EQ(number, 0xFFFFFFFFu);
  ASSERT_EQ(key->QueryValue(L"Big", &value, 4), kErrorSuccess);
  // 258 is 0x102, high byte first, and it still reads as 258.
  EXPECT_EQ(value.data, std::string("\0\0\x01\x02", 4));
  EXPECT_TRUE(RegValueDword(value, &number));
  EXPECT_EQ(number, 258u);
  ASSERT_EQ(key->QueryValue(L"Blob", &value, 100), kErrorSuccess);
  EXPECT_EQ(value.type, kRegBinary);
  // Hex "00ff10" gives three bytes, and REG_BINARY is not read as a DWORD.
  EXPECT_EQ(value.data, std::string("\0\xff\x10", 3));
  EXPECT_FALSE(RegValueDword(value, &number));
  ASSERT_EQ(key->QueryValue(L"Wide", &value, 100), kErrorSuccess);
  EXPECT_EQ(value.type, kRegQword);
  // 4294967296 is 2^32, so only the fifth little-endian byte is 1.
  EXPECT_EQ(value.data, std::string("\0\0\0\0\x01\0\0\0", 8));
}

TEST_F(RegistryTest, ThirtyTwoBitViewOfSoftwareIsSeparateOnSixtyFourBitWindows) {
  // 64-bit Windows under WOW64: a default-view write to HKLM\\Software lands in the 32-bit view.
  USE_PROFILE(R"({"os": {"bits": 64, "wow64": true}})");
  auto mine = Open(RegRoot::kLocalMachine, kKey, RegView::kDefault, kRegAll, true);
  ASSERT_TRUE(mine);
  ASSERT_EQ(mine->SetValue(L"Where", MakeRegSz(L"32")), kErrorSuccess);

  auto as32 = Open(RegRoot::kLocalMachine, kKey, RegView::k32);
  ASSERT_TRUE(as32);
  EXPECT_EQ(Text(*as32, L"Where"), L"32");
  // The 64-bit view doesn't see the key written through the 32-bit one.
  EXPECT_FALSE(Open(RegRoot::kLocalMachine, kKey, RegView::k64));
  // The 32-bit Software is visible in the 64-bit view below SOFTWARE\\WOW6432Node.
  auto physical = Open(RegRoot::kLocalMachine, L"SOFTWARE\\WOW6432Node\\KivRegistryTest", RegView::k64);
  ASSERT_TRUE(physical);
  EXPECT_EQ(Text(*physical, L"Where"), L"32");

  auto user32 = Open(RegRoot::kCurrentUser, kKey, RegView::k32, kRegAll, true);
  ASSERT_TRUE(user32);
  ASSERT_EQ(user32->SetValue(L"Where", MakeRegSz(L"user")), kErrorSuccess);
  // Written through k32 and read back through k64.
  auto user64 = Open(RegRoot::kCurrentUser, kKey, RegView::k64);
  ASSERT_TRUE(user64) << "HKCU has one view";
  EXPECT_EQ(Text(*user64, L"Where"), L"user");
}

TEST_F(RegistryTest, ThirtyTwoBitWindowsHasOneView) {
  USE_PROFILE(R"({"os": {"bits": 32, "wow64": false}})");
  // On 32-bit Windows, the k64 flag opens the single view that default and k32 also see.
  auto as64 = Open(RegRoot::kLocalMachine, kKey, RegView::k64, kRegAll, true);
  ASSERT_TRUE(as64);
  ASSERT_EQ(as64->SetValue(L"Where", MakeRegSz(L"only")), kErrorSuccess);
  for (RegView view : {RegView::kDefault, RegView::k32}) {
    auto key = Open(RegRoot::kLocalMachine, kKey, view);
    ASSERT_TRUE(key);
    EXPECT_EQ(Text(*key, L"Where"), L"only");
  }
}

TEST_F(RegistryTest, CreateMakesTheWholeChainAndEnumeratesSortedIgnoringCase) {
  std::unique_ptr<RegKey> key;
  // kKey\\B is missing at first. Creating each child makes kKey and B on the way.
  EXPECT_EQ(OpenRegKey(RegRoot::kCurrentUser, kKey + L"\\B", kRegRead, RegView::kDefault, false, &key),
            kErrorFileNotFound);
  for (const wchar_t* child : {L"Zeta", L"alpha", L"LongerName"}) {
    ASSERT_TRUE(Open(RegRoot::kCurrentUser, kKey + L"\\B\\" + child, RegView::kDefault, kRegAll, true));
  }
  // A lower-case path finds the key created as KivRegistryTest\\B.
  auto parent = Open(RegRoot::kCurrentUser, L"software\\kivregistrytest\\b", RegView::kDefault, kRegRead);
  ASSERT_TRUE(parent);
  uint32_t count = 0;
  ASSERT_EQ(parent->CountSubKeys(&count), kErrorSuccess);
  EXPECT_EQ(count, 3u);
  std::wstring name;
  // Sorted ignoring case: alpha, LongerName, Zeta.
  ASSERT_EQ(parent->EnumSubKey(0, &name, 255), kErrorSuccess);
  EXPECT_EQ(name, L"alpha") << "names keep their case";
  // LongerName has 10 characters, more than maxChars 5.
  ASSERT_EQ(parent->EnumSubKey(1, &name, 5), kErrorMoreData);
  ASSERT_EQ(parent->EnumSubKey(2, &name, 255), kErrorSuccess);
  EXPECT_EQ(name, L"Zeta");
  EXPECT_EQ(parent->EnumSubKey(3, &name, 255), kErrorNoMoreItems);
  auto a = Open(RegRoot::kCurrentUser, kKey, RegView::kDefault, kRegRead);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->CountSubKeys(&count), kErrorSuccess);
  // kKey's only direct sub-key is B. The three keys below B don't count.
  EXPECT_EQ(count, 1u) << "only direct sub-keys count";
}

TEST_F(RegistryTest, ValuesAreSetReplacedLimitedAndDeleted) {
  auto key = Open(RegRoot::kCurrentUser, kKey, RegView::kDefault, kRegAll, true);
  ASSERT_TRUE(key);
  ASSERT_EQ(key->SetValue(L"Sign", MakeRegSz(L"abc")), kErrorSuccess);
  ASSERT_EQ(key->SetValue(L"SIGN", MakeRegSz(L"abcd")), kErrorSuccess);
  RegValue value;
  // "abcd" needs 10 bytes, so 8 bytes of room fail, yet the type is still reported.
  EXPECT_EQ(key->QueryValue(L"sign", &value, 8), kErrorMoreData) << "10 bytes with the terminator";
  EXPECT_EQ(value.type, kRegSz);
  ASSERT_EQ(key->QueryValue(L"sign", &value, 10), kErrorSuccess);
  EXPECT_EQ(RegValueText(value), L"abcd");
  EXPECT_EQ(key->DeleteValue(L"Sign"), kErrorSuccess);
  // Deleting a second time, and querying the deleted name, both give kErrorFileNotFound.
  EXPECT_EQ(key->DeleteValue(L"Sign"), kErrorFileNotFound);
  EXPECT_EQ(key->QueryValue(L"Sign", &value, 100), kErrorFileNotFound);

  // A handle opened with kRegRead only cannot write.
  auto readOnly = Open(RegRoot::kCurrentUser, kKey, RegView::kDefault, kRegRead);
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(readOnly->SetValue(L"x", MakeRegDword(1)), kErrorAccessDenied);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // Open is static, so the lambda needs only t.
    writers.emplace_back([t] {
      auto key = Open(RegRoot::kCurrentUser, kKey, RegView::kDefault, kRegAll, true);
      ASSERT_TRUE(key);
      for (int i = 0; i < 10; ++i) {
        // Names v(t*10+i) are unique across threads (t=3, i=9 gives v39), so all 40 must be found.
        EXPECT_EQ(key->SetValue(L"v" + std::to_wstring(t * 10 + i), MakeRegDword(i)), kErrorSuccess);
      }
    });
  }
  for (auto& w : writers) w.join();
  auto key = Open(RegRoot::kCurrentUser, kKey, RegView::kDefault, kRegRead);
  ASSERT_TRUE(key);
  RegValue value;
  for (int v = 0; v < 40; ++v) EXPECT_EQ(key->QueryValue(L"v" + std::to_wstring(v), &value, 4), kErrorSuccess) << v;
}

TEST(RegistryValueForms, StringsAreUtf16LittleEndianWithTerminator) {
  const std::wstring text = L"a\u00e9\u4e2d\U0001F600";  // the last one needs a surrogate pair
  RegValue value = MakeRegSz(text);
  // 12 bytes: a, é and 中 take two bytes each, the surrogate pair D83D DE00 takes four, and the
  // terminator two.
  EXPECT_EQ(value.data, std::string("a\0\xe9\0\x2d\x4e\x3d\xd8\x00\xde\0\0", 12));
  EXPECT_EQ(RegValueText(value), text);
  EXPECT_EQ(RegValueText(MakeRegDword(7)), L"") << "not a string type";

  RegValue dword = MakeRegDword(0x01020304);
  // The low byte 0x04 comes first.
  EXPECT_EQ(dword.data, std::string("\x04\x03\x02\x01", 4));
  uint32_t number = 0;
  EXPECT_TRUE(RegValueDword(dword, &number));
  EXPECT_EQ(number, 0x01020304u);
  // A REG_SZ holding digits is not read as a number.
  EXPECT_FALSE(RegValueDword(MakeRegSz(L"12"), &number));
}

}  // namespace
}  // namespace platform
