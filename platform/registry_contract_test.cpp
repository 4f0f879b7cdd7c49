// What the registry primitives do on Windows: keys and typed values, seeded
// values, buffer limits, missing keys, enumeration, deletion of a tree, the
// 32- and 64-bit views of HKLM\Software, and the raw value forms. Runs on
// every backend, below keys of its own that it removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/testing/machine_fixture.h"
#include "platform/testing/scratch_fixture.h"
#include "platform/win_error.h"

namespace platform {
namespace {

// Tests work inside a scratch key whose path ScratchKey() gives. CreateMakesTheChain shows this
// key is still missing when a test starts, so each test creates what it uses.
class RegistryContract : public testing::ScratchTest {
 protected:
  // Opens ScratchKey()+below with full access, creating it if asked. `below` is empty or starts
  // with a backslash. A failed open is only recorded by EXPECT_EQ and returns a null key, so
  // callers follow with ASSERT_TRUE.
  std::unique_ptr<RegKey> Key(const std::wstring& below, bool create, RegRoot root = RegRoot::kCurrentUser,
                              RegView view = RegView::kDefault) {
    std::unique_ptr<RegKey> key;
    EXPECT_EQ(OpenRegKey(root, ScratchKey() + below, kRegAll, view, create, &key), kErrorSuccess);
    return key;
  }
  // Read-only open without create that returns just the error code. Tests use it to check whether
  // a key exists (kErrorSuccess) or not (kErrorFileNotFound).
  uint32_t Open(const std::wstring& below, RegRoot root = RegRoot::kCurrentUser, RegView view = RegView::kDefault) {
    std::unique_ptr<RegKey> key;
    return OpenRegKey(root, ScratchKey() + below, kRegRead, view, false, &key);
  }
};

TEST_F(RegistryContract, ValuesAreSetQueriedReplacedAndDeleted) {
  auto key = Key(L"\\Product", true);
  ASSERT_TRUE(key);
  ASSERT_EQ(key->SetValue(L"Version", MakeRegSz(L"1.2")), kErrorSuccess);
  ASSERT_EQ(key->SetValue(L"VERSION", MakeRegSz(L"1.2.3")), kErrorSuccess);  // replaces: names compare case-blind
  ASSERT_EQ(key->SetValue(L"Count", MakeRegDword(7)), kErrorSuccess);
  // 0xFFFFFFFE replaces 7 and checks that the high bits survive the round trip through four
  // little-endian bytes.
  ASSERT_EQ(key->SetValue(L"Count", MakeRegDword(0xFFFFFFFEu)), kErrorSuccess);
  ASSERT_EQ(key->SetValue(L"", MakeRegSz(L"default value")), kErrorSuccess);

  RegValue value;
  // Lower-case "version" finds the value last written as "VERSION", so the data must be 1.2.3, not
  // 1.2.
  ASSERT_EQ(key->QueryValue(L"version", &value, 1024), kErrorSuccess);
  EXPECT_EQ(value.type, kRegSz);
  EXPECT_EQ(value.data, MakeRegSz(L"1.2.3").data);  // UTF-16LE with its terminator
  uint32_t number = 0;
  ASSERT_EQ(key->QueryValue(L"Count", &value, 1024), kErrorSuccess);
  ASSERT_TRUE(RegValueDword(value, &number));
  EXPECT_EQ(number, 0xFFFFFFFEu);
  ASSERT_EQ(key->QueryValue(L"", &value, 1024), kErrorSuccess);
  EXPECT_EQ(RegValueText(value), L"default value");

  EXPECT_EQ(key->DeleteValue(L"Count"), kErrorSuccess);
  EXPECT_EQ(key->QueryValue(L"Count", &value, 1024), kErrorFileNotFound);
  // A second delete of the same name fails just as the query of it does.
  EXPECT_EQ(key->DeleteValue(L"Count"), kErrorFileNotFound);

  // A second handle to the same key with kRegRead only. Its SetValue is refused while the
  // full-access handle is still open.
  std::unique_ptr<RegKey> readOnly;
  ASSERT_EQ(
      OpenRegKey(RegRoot::kCurrentUser, ScratchKey() + L"\\Product", kRegRead, RegView::kDefault, false, &readOnly),
      kErrorSuccess);
  EXPECT_EQ(readOnly->SetValue(L"x", MakeRegDword(1)), kErrorAccessDenied);
}

TEST_F(RegistryContract, DataLargerThanTheBufferGivesMoreDataAndItsType) {
  auto key = Key(L"", true);
  ASSERT_TRUE(key);
  RegValue stored = MakeRegSz(L"twelve chars");  // 26 bytes with the terminator
  ASSERT_EQ(key->SetValue(L"Text", stored), kErrorSuccess);
  RegValue value;
  // 25 bytes of room is one short of the 26 needed, so the query fails but still reports the type.
  // Exactly 26 succeeds.
  EXPECT_EQ(key->QueryValue(L"Text", &value, stored.data.size() - 1), kErrorMoreData);
  EXPECT_EQ(value.type, kRegSz);
  EXPECT_EQ(key->QueryValue(L"Text", &value, stored.data.size()), kErrorSuccess);
  EXPECT_EQ(value.data, stored.data);
}

TEST_F(RegistryContract, TextWrittenWithoutItsTerminatorIsStoredWithIt) {
  auto key = Key(L"", true);
  ASSERT_TRUE(key);
  // MakeRegSz gives 8 bytes for "abc": three UTF-16 units plus the terminator. Cutting the data to
  // 6 drops the terminator, yet the query returns all 8.
  RegValue bare = MakeRegSz(L"abc");
  bare.data.resize(6);  // the size leaves out the terminator
  ASSERT_EQ(key->SetValue(L"Bare", bare), kErrorSuccess);
  RegValue value;
  ASSERT_EQ(key->QueryValue(L"Bare", &value, 100), kErrorSuccess);
  EXPECT_EQ(value.data, MakeRegSz(L"abc").data);
}

TEST_F(RegistryContract, MultiStringKeepsEveryString) {
  auto key = Key(L"", true);
  ASSERT_TRUE(key);
  // The explicit length of 19 keeps both embedded NULs in the wstring. MakeRegSz then adds the
  // list's final NUL.
  RegValue stored = MakeRegSz(std::wstring(L"first\0second entry\0", 19), kRegMultiSz);
  ASSERT_EQ(key->SetValue(L"List", stored), kErrorSuccess);
  RegValue value;
  ASSERT_EQ(key->QueryValue(L"List", &value, 1024), kErrorSuccess);
  EXPECT_EQ(value.type, kRegMultiSz);
  EXPECT_EQ(RegValueMultiText(value), (std::vector<std::wstring>{L"first", L"second entry"}));
}

TEST_F(RegistryContract, CreateMakesTheChainEnumeratesSortedIgnoringCaseAndDeletesTrees) {
  EXPECT_EQ(Open(L""), kErrorFileNotFound);
  // One create call makes both A and Deep.
  ASSERT_TRUE(Key(L"\\A\\Deep", true));
  for (const wchar_t* child : {L"Zeta", L"alpha", L"LongerName"}) {
    ASSERT_TRUE(Key(std::wstring(L"\\B\\") + child, true));
  }
  std::unique_ptr<RegKey> children;
  // Opened as lower-case "\\b" to show that key paths match regardless of case.
  ASSERT_EQ(OpenRegKey(RegRoot::kCurrentUser, ScratchKey() + L"\\b", kRegRead, RegView::kDefault, false, &children),
            kErrorSuccess);
  uint32_t count = 0;
  ASSERT_EQ(children->CountSubKeys(&count), kErrorSuccess);
  EXPECT_EQ(count, 3u);
  std::wstring name;
  // Order is alphabetical ignoring case (alpha, LongerName, Zeta), although Zeta was created
  // first.
  ASSERT_EQ(children->EnumSubKey(0, &name, 255), kErrorSuccess);
  EXPECT_EQ(name, L"alpha") << "names keep their case";
  // Index 1 is LongerName, 10 characters, which is more than maxChars 5.
  ASSERT_EQ(children->EnumSubKey(1, &name, 5), kErrorMoreData);
  ASSERT_EQ(children->EnumSubKey(2, &name, 255), kErrorSuccess);
  EXPECT_EQ(name, L"Zeta");
  EXPECT_EQ(children->EnumSubKey(3, &name, 255), kErrorNoMoreItems);
  children.reset();

  auto parent = Key(L"", false);
  ASSERT_TRUE(parent);
  ASSERT_EQ(parent->CountSubKeys(&count), kErrorSuccess);
  EXPECT_EQ(count, 2u) << "only direct sub-keys count";
  std::vector<std::wstring> names;
  uint32_t index = 0;
  // Collects names until EnumSubKey stops succeeding. index then equals the count, 2, and that
  // index must give kErrorNoMoreItems.
  for (; parent->EnumSubKey(index, &name, 255) == kErrorSuccess; ++index) names.push_back(name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(parent->EnumSubKey(index, &name, 255), kErrorNoMoreItems);
  EXPECT_EQ(parent->EnumSubKey(0, &name, 0), kErrorMoreData);  // no room for a one-letter name
  parent.reset();

  // Deleting A takes its sub-key Deep with it and leaves sibling B. Deleting A again gives
  // kErrorFileNotFound.
  EXPECT_EQ(DeleteRegTree(RegRoot::kCurrentUser, ScratchKey() + L"\\A", RegView::kDefault), kErrorSuccess);
  EXPECT_EQ(Open(L"\\A\\Deep"), kErrorFileNotFound);
  EXPECT_EQ(Open(L"\\A"), kErrorFileNotFound);
  EXPECT_EQ(Open(L"\\B"), kErrorSuccess);
  EXPECT_EQ(DeleteRegTree(RegRoot::kCurrentUser, ScratchKey() + L"\\A", RegView::kDefault), kErrorFileNotFound);
}

TEST_F(RegistryContract, NamesAreCaseBlindBeyondAscii) {
  // Non-ASCII key and value names. They are opened again below with upper-case Ö and Ä.
  auto key = Key(L"\\Gr\u00f6\u00dfe", true);  // Größe
  ASSERT_TRUE(key);
  ASSERT_EQ(key->SetValue(L"\u00c4rger", MakeRegDword(1)), kErrorSuccess);  // Ärger
  key.reset();
  std::unique_ptr<RegKey> upper;
  ASSERT_EQ(OpenRegKey(RegRoot::kCurrentUser, ScratchKey() + L"\\GR\u00d6\u00dfE", kRegRead, RegView::kDefault, false,
                       &upper),
            kErrorSuccess);
  RegValue value;
  // Upper-case Ä in the stored name matches the lower-case ä asked for here. 4 bytes is exactly
  // one DWORD.
  EXPECT_EQ(upper->QueryValue(L"\u00e4RGER", &value, 4), kErrorSuccess);
  EXPECT_EQ(Open(L"\\GR\u00d6SSE"), kErrorFileNotFound) << "\u00df is not SS";
}

TEST_F(RegistryContract, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // Four threads each open their own handle and write ten DWORDs. Names v(t*10+i) never collide
    // (t=2, i=3 gives v23), so v0 to v39 must all exist afterwards.
    writers.emplace_back([this, t] {
      auto key = Key(L"", true);
      // An ASSERT inside the lambda ends only this writer thread.
      ASSERT_TRUE(key);
      for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(key->SetValue(L"v" + std::to_wstring(t * 10 + i), MakeRegDword(i)), kErrorSuccess);
      }
    });
  }
  for (auto& w : writers) w.join();
  auto key = Key(L"", false);
  ASSERT_TRUE(key);
  RegValue value;
  for (int v = 0; v < 40; ++v) EXPECT_EQ(key->QueryValue(L"v" + std::to_wstring(v), &value, 4), kErrorSuccess) << v;
}

TEST_F(RegistryContract, SoftwareViewsAreSeparateExactlyOnSixtyFourBitWindows) {
  Wow64Answer wow64 = QueryWow64Process();
  // Needs the real answer of QueryWow64Process. The value is then written through the 64-bit view
  // of HKLM.
  ASSERT_TRUE(wow64.callExists && wow64.succeeded);
  auto key = Key(L"", true, RegRoot::kLocalMachine, RegView::k64);
  ASSERT_TRUE(key);
  ASSERT_EQ(key->SetValue(L"Bits", MakeRegDword(64)), kErrorSuccess);

  // The process's own view is the 32-bit one.
  for (RegView view : {RegView::k32, RegView::kDefault}) {
    SCOPED_TRACE(view == RegView::k32 ? "32-bit view" : "default view");
    // Under WOW64, the 32-bit and default views don't see a key written through k64. Without WOW64
    // there is one view and the open succeeds.
    EXPECT_EQ(Open(L"", RegRoot::kLocalMachine, view), wow64.isWow64 ? kErrorFileNotFound : kErrorSuccess);
  }
  EXPECT_EQ(Open(L"", RegRoot::kLocalMachine, RegView::k64), kErrorSuccess);
}

// Machines a profile describes; on Windows a test runs only where the real
// machine is so. They work below a key of their own, under HKCU and under
// HKLM\SOFTWARE.
const std::wstring kKey = L"Software\\KivRegistryTest";

class RegistryProfileTest : public testing::MachineTest {
 protected:
  // Tests below create kKey under both HKCU and HKLM, so both roots are handed to
  // RemoveKeyAfterwards.
  void SetUp() override {
    MachineTest::SetUp();
    RemoveKeyAfterwards(RegRoot::kCurrentUser, kKey);
    RemoveKeyAfterwards(RegRoot::kLocalMachine, kKey);
  }
  // Any error becomes nullptr, so callers check only whether a key came back. The defaults open an
  // existing key with full access in the process's own view.
  static std::unique_ptr<RegKey> Open(RegRoot root, const std::wstring& path, RegView view = RegView::kDefault,
                                      uint32_t access = kRegAll, bool create = false) {
    std::unique_ptr<RegKey> key;
    uint32_t result = OpenRegKey(root, path, access, view, create, &key);
    return result == kErrorSuccess ? std::move(key) : nullptr;
  }
  // Any failed query, including one larger than 4096 bytes, reads as "<missing>", so a failed
  // comparison shows it plainly.
  static std::wstring Text(RegKey& key, const std::wstring& name) {
    RegValue value;
    return key.QueryValue(name, &value, 4096) == kErrorSuccess ? RegValueText(value) : L"<missing>";
  }
};

TEST_F(RegistryProfileTest, ProfileSeedsEveryValueType) {
  USE_PROFILE(R"({"registry": {"HKLM\\SOFTWARE\\KivRegistryTest": {
      "": "default text", "Name": "text", "Count": 17,
      "Path": {"type": "REG_EXPAND_SZ", "data": "%TEMP%\\x"},
      "List": {"type": "REG_MULTI_SZ", "data": ["one", "two"]},
      "Flag": {"type": "REG_DWORD", "data": 4294967295},
      "Big": {"type": "REG_DWORD_BIG_ENDIAN", "data": 258},
      "Blob": {"type": "REG_BINARY", "data": "00ff10"},
      "Wide": {"type": "REG_QWORD", "data": 4294967296}}}})");
  // The seeded key is opened read-only through the 64-bit view, spelled in different case from the
  // profile.
  auto key = Open(RegRoot::kLocalMachine, L"software\\KIVREGISTRYTEST", RegView::k64, kRegRead);
  ASSERT_TRUE(key);
  EXPECT_EQ(Text(*key, L""), L"default text");
  EXPECT_EQ(Text(*key, L"name"), L"text") << "value names are case-blind";
  RegValue value;
  uint32_t number = 0;
  // The plain JSON number 17 comes back as a DWORD, so 4 bytes of room are enough.
  ASSERT_EQ(key->QueryValue(L"Count", &value, 4), kErrorSuccess);
  EXPECT_TRUE(RegValueDword(value, &number));
  EXPECT_EQ(number, 17u);
  ASSERT_EQ(key->QueryValue(L"Path", &value, 100), kErrorSuccess);
  EXPECT_EQ(value.type, kRegExpandSz);
  EXPECT_EQ(RegValueText(value), L"%TEMP%\\x");
  ASSERT_EQ(key->QueryValue(L"List", &value, 100), kErrorSuccess);
  EXPECT_EQ(value.type, kRegMultiSz);
  EXPECT_EQ(RegValueMultiText(value), (std::vector<std::wstring>{L"one", L"two"}));
  // "one", "two" and the final NUL make 4+4+1 = 9 UTF-16 units, which is 18 bytes.
  EXPECT_EQ(value.data.size(), 18u) << "each string and the list end in a NUL";
  ASSERT_EQ(key->QueryValue(L"Flag", &value, 4), kErrorSuccess);
  EXPECT_TRUE(RegValueDword(value, &number));
  // 4294967295 is 0xFFFFFFFF, the largest DWORD.
  EXPECT_EQ(number, 0xFFFFFFFFu);
  ASSERT_EQ(key->QueryValue(L"Big", &value, 4), kErrorSuccess);
  // 258 is 0x102, stored high byte first. RegValueDword still reads it as 258.
  EXPECT_EQ(value.data, std::string("\0\0\x01\x02", 4));
  EXPECT_TRUE(RegValueDword(value, &number));
  EXPECT_EQ(number, 258u);
  ASSERT_EQ(key->QueryValue(L"Blob", &value, 100), kErrorSuccess);
  EXPECT_EQ(value.type, kRegBinary);
  // Hex "00ff10" becomes three bytes. REG_BINARY is not a DWORD type, so RegValueDword refuses it.
  EXPECT_EQ(value.data, std::string("\0\xff\x10", 3));
  EXPECT_FALSE(RegValueDword(value, &number));
  ASSERT_EQ(key->QueryValue(L"Wide", &value, 100), kErrorSuccess);
  EXPECT_EQ(value.type, kRegQword);
  // 4294967296 is 2^32. Of its eight little-endian bytes, only the fifth is set, to 1.
  EXPECT_EQ(value.data, std::string("\0\0\0\0\x01\0\0\0", 8));
}

TEST_F(RegistryProfileTest, ThirtyTwoBitViewOfSoftwareIsSeparateOnSixtyFourBitWindows) {
  // Profile of 64-bit Windows with the process under WOW64, where the default view is the 32-bit
  // one.
  USE_PROFILE(R"({"os": {"bits": 64, "wow64": true}})");
  auto mine = Open(RegRoot::kLocalMachine, kKey, RegView::kDefault, kRegAll, true);
  ASSERT_TRUE(mine);
  ASSERT_EQ(mine->SetValue(L"Where", MakeRegSz(L"32")), kErrorSuccess);

  auto as32 = Open(RegRoot::kLocalMachine, kKey, RegView::k32);
  ASSERT_TRUE(as32);
  EXPECT_EQ(Text(*as32, L"Where"), L"32");
  // The 64-bit view has no key at kKey, because the write above went to the 32-bit view.
  EXPECT_FALSE(Open(RegRoot::kLocalMachine, kKey, RegView::k64));
  // The 64-bit view holds the 32-bit Software below SOFTWARE\\WOW6432Node, where the same value
  // appears.
  auto physical = Open(RegRoot::kLocalMachine, L"SOFTWARE\\WOW6432Node\\KivRegistryTest", RegView::k64);
  ASSERT_TRUE(physical);
  EXPECT_EQ(Text(*physical, L"Where"), L"32");

  auto user32 = Open(RegRoot::kCurrentUser, kKey, RegView::k32, kRegAll, true);
  ASSERT_TRUE(user32);
  ASSERT_EQ(user32->SetValue(L"Where", MakeRegSz(L"user")), kErrorSuccess);
  // The value written through k32 is read back through k64.
  auto user64 = Open(RegRoot::kCurrentUser, kKey, RegView::k64);
  ASSERT_TRUE(user64) << "HKCU has one view";
  EXPECT_EQ(Text(*user64, L"Where"), L"user");
}

TEST_F(RegistryProfileTest, ThirtyTwoBitWindowsHasOneView) {
  USE_PROFILE(R"({"os": {"bits": 32, "wow64": false}})");
  // On 32-bit Windows, k64 still opens the single view, so the default and k32 views see the same
  // value.
  auto as64 = Open(RegRoot::kLocalMachine, kKey, RegView::k64, kRegAll, true);
  ASSERT_TRUE(as64);
  ASSERT_EQ(as64->SetValue(L"Where", MakeRegSz(L"only")), kErrorSuccess);
  for (RegView view : {RegView::kDefault, RegView::k32}) {
    auto key = Open(RegRoot::kLocalMachine, kKey, view);
    ASSERT_TRUE(key);
    EXPECT_EQ(Text(*key, L"Where"), L"only");
  }
}

TEST(RegistryValueForms, StringsAreUtf16LittleEndianWithTerminator) {
  const std::wstring text = L"a\u00e9\u4e2d\U0001F600";  // the last one needs a surrogate pair
  RegValue value = MakeRegSz(text);
  // 12 bytes: a, é and 中 take two bytes each, the pair D83D DE00 takes four, and the terminator
  // two.
  EXPECT_EQ(value.data, std::string("a\0\xe9\0\x2d\x4e\x3d\xd8\x00\xde\0\0", 12));
  EXPECT_EQ(RegValueText(value), text);
  EXPECT_EQ(RegValueText(MakeRegDword(7)), L"") << "not a string type";

  RegValue dword = MakeRegDword(0x01020304);
  // Little-endian puts the low byte 0x04 first.
  EXPECT_EQ(dword.data, std::string("\x04\x03\x02\x01", 4));
  uint32_t number = 0;
  EXPECT_TRUE(RegValueDword(dword, &number));
  EXPECT_EQ(number, 0x01020304u);
  // A string type is refused even when its text is a number.
  EXPECT_FALSE(RegValueDword(MakeRegSz(L"12"), &number));
}

}  // namespace
}  // namespace platform
