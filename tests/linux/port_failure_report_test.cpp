// The window program's port says on stderr why a claim failed, without repeating itself.
#include "platform/linux/port_failure_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Claims fail with the reason set for the address; no reason means the claim succeeds.
class ScriptedDevice : public PortDevice {
 public:
  // Set by the test before each claim; an empty text lets the claim at this address succeed.
  std::string reasonFor378;
  std::string reasonFor278;
  bool claim(std::uint16_t dataAddress) override {
    // Every address other than 0x378 takes the second reason. The copy keeps the pointer from
    // failureReason valid until the next claim.
    reason_ = dataAddress == 0x378 ? reasonFor378 : reasonFor278;
    return reason_.empty();
  }
  std::uint8_t readByte(std::uint16_t) override { return 0; }
  void writeByte(std::uint16_t, std::uint8_t) override {}
  const char* failureReason() const override { return reason_.c_str(); }
  bool beginExclusiveUse(std::uint16_t, std::uint32_t) override { return true; }
  void endExclusiveUse() override {}

 private:
  std::string reason_;
};

// The stream was just written, so it must be rewound before reading. The character stays an int
// until it is compared, since EOF lies outside the range of byte values.
std::string readAll(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The start-up failure is told, and so is the first failure after it, even with the same reason.
// From then on only a reason different from the last one told is printed: A, A, B, B, A gives A,
// A, B, A.
TEST(PortFailureReportTest, TellsWhyAtStartUpAndAtTheFirstFailedCodeSetOnly) {
  struct Claim {
    std::uint16_t address;
    const char* reason;  // the device's answer; "" claims
  };
  struct Case {
    const char* what;
    std::vector<Claim> claims;  // the first is the check at start-up
    const char* told;
  };
  const std::vector<Case> cases = {
      {"the check at start-up, then every CODE SET fails",
       {{0x378, "no device"}, {0x378, "no device"}, {0x378, "no device"}, {0x378, "no device"}},
       "zekucode: no device\nzekucode: no device\n"},
      {"the port works at start-up, then fails",
       {{0x378, ""}, {0x378, "gone"}, {0x378, "gone"}},
       "zekucode: gone\n"},
      {"another reason is told when it comes",
       {{0x378, "A"}, {0x378, "A"}, {0x278, "B"}, {0x278, "B"}, {0x378, "A"}},
       "zekucode: A\nzekucode: A\nzekucode: B\nzekucode: A\n"},
      {"a claim that works in between does not make a reason new",
       {{0x378, "A"}, {0x378, "A"}, {0x278, ""}, {0x378, "A"}},
       "zekucode: A\nzekucode: A\n"},
      {"nothing fails", {{0x378, ""}, {0x378, ""}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDevice device;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    PortFailureReport port(device, "zekucode", out);
    for (const Claim& claim : c.claims) {
      (claim.address == 0x378 ? device.reasonFor378 : device.reasonFor278) = claim.reason;
      // The result and the reason must come through on every claim, also when nothing is printed.
      EXPECT_EQ(port.claim(claim.address), claim.reason[0] == '\0');
      EXPECT_STREQ(port.failureReason(), claim.reason);
    }
    // Read before closing, because closing a tmpfile deletes it.
    EXPECT_EQ(readAll(out), c.told);
    std::fclose(out);
  }
}

}  // namespace
