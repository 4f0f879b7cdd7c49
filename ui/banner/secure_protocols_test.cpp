// The banner's TLS setting change on the machine's registry: widened only
// when neither TLS 1.1 nor 1.2 is on, and the user's value put back.
#include "ui/banner/secure_protocols.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/machine_fixture.h"
#include "system/registry_records.h"

namespace banner {
namespace {

constexpr wchar_t kSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

class SecureProtocolsTest : public platform::testing::MachineTest {};

TEST_F(SecureProtocolsTest, WidensOnlyWithoutTls11Or12AndPutsTheValueBack) {
  struct Case {
    const char* seed;  // the value's member in the profile
    uint32_t before, widened;
    bool changes;
  };
  const Case cases[] = {
      {R"("SecureProtocols": 168)", 0xA8, 0xAA8, true},  // SSL 3.0 and TLS 1.0 only
      {R"("SecureProtocols": 0)", 0, 0xA00, true},       // as a missing value reads
      {R"("SecureProtocols": 2728)", 0xAA8, 0xAA8, false},
      {R"("SecureProtocols": 2048)", 0x800, 0x800, false},  // TLS 1.2 alone is enough
      {R"("SecureProtocols": 512)", 0x200, 0x200, false},
  };
  for (const Case& c : cases) {
    USE_PROFILE(
        std::string(R"({"registry": {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings": {)") +
        c.seed + "}}}");
    SecureProtocolsChange change;
    EXPECT_EQ(change.Widen(0), c.changes) << c.seed;
    EXPECT_EQ(GetUserDword(kSettings, L"SecureProtocols"), c.widened) << c.seed;
    change.Restore();
    EXPECT_EQ(GetUserDword(kSettings, L"SecureProtocols"), c.before) << c.seed;
    // Restored once: a later change by someone else stays.
    SetUserDword(kSettings, L"SecureProtocols", 0x2A80);
    change.Restore();
    EXPECT_EQ(GetUserDword(kSettings, L"SecureProtocols"), 0x2A80u) << c.seed;
  }
}

}  // namespace
}  // namespace banner
