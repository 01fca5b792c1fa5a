// The virtual adapter at register level: the two handshake lines, the answer on status bits
// 4-7, latencies counted in status reads, the port faults, and what it calls a PC's mistake.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "adapter_sim/virtual_adapter.h"
#include "tests/adapter_sim/sim_fixture.h"

namespace {

constexpr std::uint16_t kData = 0x378;
constexpr std::uint16_t kStatus = 0x379;
constexpr std::uint16_t kControl = 0x37A;
constexpr std::uint8_t kProbeOffer = 0x13;  // nibble 3 with the PC's line up

bool lineRaised(std::uint8_t status) {
  return (status & 0x08) != 0;
}
int decode(std::uint8_t status) {
  return ((status >> 4) & 0x0F) ^ 0x08;
}

TEST(VirtualAdapterClaim, AnswersOnlyAtItsOwnAddress) {
  VirtualAdapter at378;
  EXPECT_TRUE(at378.claim(0x378));
  EXPECT_STREQ(at378.failureReason(), "");
  EXPECT_FALSE(at378.claim(0x278));
  EXPECT_STREQ(at378.failureReason(), "no virtual adapter at 0x278");
  EXPECT_FALSE(at378.claim(0xBC));
  EXPECT_STREQ(at378.failureReason(), "no virtual adapter at 0xBC");
  EXPECT_TRUE(at378.claim(0x378));
  EXPECT_STREQ(at378.failureReason(), "");

  VirtualAdapter at278(0x278);
  EXPECT_TRUE(at278.claim(0x278));
  EXPECT_FALSE(at278.claim(0x378));
}

struct LatencyCase {
  std::uint32_t raise;
  std::uint32_t drop;
};

class HandshakeLatency : public ::testing::TestWithParam<LatencyCase> {};

// One probe offered by hand: the line stays down for exactly `raise` reads, comes up with
// the answer 7, stays up as long as the PC's line does, and stays up `drop` reads after the
// PC's line falls.
TEST_P(HandshakeLatency, RaisesHoldsAndDropsOnTime) {
  const LatencyCase c = GetParam();
  VirtualAdapter adapter;
  adapter.setLatency(c.raise, c.drop);
  adapter.writeByte(kControl, 0x00);
  adapter.writeByte(kData, 0x00);
  EXPECT_FALSE(lineRaised(adapter.readByte(kStatus)));

  adapter.writeByte(kData, kProbeOffer);
  for (std::uint32_t i = 0; i < c.raise; ++i) {
    ASSERT_FALSE(lineRaised(adapter.readByte(kStatus))) << "read " << i;
  }
  for (int i = 0; i < 5; ++i) {
    const std::uint8_t status = adapter.readByte(kStatus);
    ASSERT_TRUE(lineRaised(status)) << "held read " << i;
    EXPECT_EQ(decode(status), 7);
    EXPECT_EQ(status & 0x07, 0x07) << "bits 0-2 float high";
  }

  adapter.writeByte(kData, 0x00);
  for (std::uint32_t i = 0; i < c.drop; ++i) {
    ASSERT_TRUE(lineRaised(adapter.readByte(kStatus))) << "drop read " << i;
  }
  EXPECT_FALSE(lineRaised(adapter.readByte(kStatus)));
  EXPECT_FALSE(lineRaised(adapter.readByte(kStatus)));
  EXPECT_EQ(adapter.protocolErrors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Latencies, HandshakeLatency,
                         ::testing::Values(LatencyCase{0, 0}, LatencyCase{1, 0}, LatencyCase{0, 1},
                                           LatencyCase{3, 2}, LatencyCase{100, 40}),
                         [](const auto& testCase) {
                           return "raise" + std::to_string(testCase.param.raise) + "_drop" +
                                  std::to_string(testCase.param.drop);
                         });

// The PC gives up before the answer: the adapter still answers the nibble it took, shows the
// raised line for one read, then drops it because the PC's line is already down.
TEST(VirtualAdapterHandshake, LateAnswerComesAndGoes) {
  VirtualAdapter adapter;
  adapter.setLatency(6, 0);
  adapter.writeByte(kData, kProbeOffer);
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(lineRaised(adapter.readByte(kStatus)));
  adapter.writeByte(kData, 0x00);  // time-out on the PC's side
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(lineRaised(adapter.readByte(kStatus)));
  const std::uint8_t late = adapter.readByte(kStatus);
  EXPECT_TRUE(lineRaised(late));
  EXPECT_EQ(decode(late), 7);
  EXPECT_FALSE(lineRaised(adapter.readByte(kStatus)));
}

// A PC that offers again at once, while the adapter's line is still up from the last
// exchange, finds that line raised with the old answer (what exchangeFirstNibble relies on).
TEST(VirtualAdapterHandshake, OfferOnARaisedLineSeesTheOldAnswer) {
  VirtualAdapter adapter;
  adapter.setLatency(0, 4);
  adapter.writeByte(kData, kProbeOffer);
  EXPECT_EQ(decode(adapter.readByte(kStatus)), 7);
  adapter.writeByte(kData, 0x00);
  adapter.writeByte(kData, 0x14);  // offered without looking at the line
  const std::uint8_t status = adapter.readByte(kStatus);
  EXPECT_TRUE(lineRaised(status));
  EXPECT_EQ(decode(status), 7);
}

struct PortFaultCase {
  const char* name;
  bool raisedBeforeOffer;
  bool raisedAfterOffer;
  bool raisedAfterDrop;
  bool allOnes;
};

class PortFault : public ::testing::TestWithParam<PortFaultCase> {};

TEST_P(PortFault, ShowsOnTheStatusRegister) {
  const PortFaultCase c = GetParam();
  SimFault fault;
  std::string error;
  ASSERT_TRUE(parseSimFault(c.name, fault, error)) << error;
  VirtualAdapter adapter;
  adapter.setFault(fault);
  adapter.writeByte(kData, 0x00);
  for (int i = 0; i < 200; ++i) {
    const std::uint8_t s = adapter.readByte(kStatus);
    ASSERT_EQ(lineRaised(s), c.raisedBeforeOffer);
    if (c.allOnes) {
      ASSERT_EQ(s, 0xFF);
    }
  }
  adapter.writeByte(kData, kProbeOffer);
  for (int i = 0; i < 200; ++i) {
    const std::uint8_t s = adapter.readByte(kStatus);
    ASSERT_EQ(lineRaised(s), c.raisedAfterOffer);
    if (c.allOnes) {
      ASSERT_EQ(s, 0xFF);
    }
  }
  adapter.writeByte(kData, 0x00);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(lineRaised(adapter.readByte(kStatus)), c.raisedAfterDrop);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PortFault,
                         ::testing::Values(PortFaultCase{"none", false, true, false, false},
                                           PortFaultCase{"silent", false, false, false, false},
                                           PortFaultCase{"stuck", true, true, true, false},
                                           PortFaultCase{"status-ff", true, true, true, true}),
                         [](const auto& testCase) { return caseName(testCase.param.name); });

struct MisuseCase {
  const char* what;
  bool read;
  std::uint16_t address;
  std::uint8_t value;
  std::uint32_t errors;
};

class RegisterMisuse : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(RegisterMisuse, CountsAsProtocolError) {
  const MisuseCase c = GetParam();
  VirtualAdapter adapter;
  if (c.read) {
    adapter.readByte(c.address);
  } else {
    adapter.writeByte(c.address, c.value);
  }
  EXPECT_EQ(adapter.protocolErrors(), c.errors) << c.what;
  EXPECT_EQ(adapter.portAccesses(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Accesses, RegisterMisuse,
    ::testing::Values(MisuseCase{"status read", true, kStatus, 0, 0},
                      MisuseCase{"control 0x00", false, kControl, 0x00, 0},
                      MisuseCase{"data 0x00", false, kData, 0x00, 0},
                      MisuseCase{"probe offered", false, kData, 0x13, 0},
                      MisuseCase{"nibble F between conversations", false, kData, 0x1F, 1},
                      MisuseCase{"data read back", true, kData, 0, 1},
                      MisuseCase{"control read", true, kControl, 0, 1},
                      MisuseCase{"control 0x04", false, kControl, 0x04, 1},
                      MisuseCase{"status written", false, kStatus, 0x00, 1},
                      MisuseCase{"data 0x20", false, kData, 0x20, 1},
                      MisuseCase{"data 0x05 without the line", false, kData, 0x05, 1},
                      MisuseCase{"another port", false, 0x278, 0x00, 1}),
    [](const auto& testCase) { return caseName(testCase.param.what); });

TEST(VirtualAdapterHandshake, NibbleChangedWhileTheLineIsUpIsAnError) {
  VirtualAdapter adapter;
  adapter.writeByte(kData, 0x14);
  adapter.writeByte(kData, 0x17);
  EXPECT_EQ(adapter.protocolErrors(), 1u);
}

}  // namespace
