// The real link talking to the virtual adapter: the worked examples byte for byte, the
// synchronisation paths, and the frames a sound adapter refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/adapter_sim/sim_fixture.h"

namespace {

constexpr std::int32_t kAny = -100;  // an answer the PC does not judge

std::vector<std::uint8_t> header(std::uint8_t command, std::uint32_t address,
                                 std::uint32_t lengthHigh, std::uint32_t length) {
  return {0x47,
          0x54,
          command,
          static_cast<std::uint8_t>(address >> 24),
          static_cast<std::uint8_t>(address >> 16),
          static_cast<std::uint8_t>(address >> 8),
          static_cast<std::uint8_t>(address),
          static_cast<std::uint8_t>(lengthHigh >> 8),
          static_cast<std::uint8_t>(lengthHigh),
          static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length)};
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

void expectAnswers(const std::vector<std::int32_t>& got, const std::vector<std::int32_t>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == kAny) {
      EXPECT_GE(got[i], 0) << "byte " << i;
    } else {
      EXPECT_EQ(got[i], want[i]) << "byte " << i;
    }
  }
}

using Conversation = SimTest;

// readBlock of 2 bytes at 0x80001200 over A5 3C, as the PC sends it: "g" in the same
// exchange as "G", "t" with "T", the data as the answers to the fillers, then the sum E1.
TEST_F(Conversation, WorkedReadExampleByteForByte) {
  adapter->memory()[0x1200] = 0xA5;
  adapter->memory()[0x1201] = 0x3C;
  selectPort(0x378);
  ASSERT_EQ(syncAdapter(), 0);

  std::vector<std::uint8_t> sent = header(0x01, 0x80001200, 0, 2);
  append(sent, {0x00, 0x00});
  append(sent, std::vector<std::uint8_t>(8, 0x00));
  sent.push_back(0x00);
  std::vector<std::int32_t> want = {0x67, 0x74, kAny, kAny, kAny, kAny, kAny,
                                    kAny, kAny, kAny, kAny, 0xA5, 0x3C};
  want.insert(want.end(), 8, kAny);
  want.push_back(0xE1);
  expectAnswers(exchangeBytes(sent), want);

  std::uint8_t buffer[2] = {};
  EXPECT_EQ(readBlock(buffer, 2, 0x80001200), 0);
  EXPECT_EQ(buffer[0], 0xA5);
  EXPECT_EQ(buffer[1], 0x3C);
  EXPECT_EQ(exitCommandMode(), 0);
  EXPECT_EQ(adapter->completedBlockReads(), 2u);
  EXPECT_EQ(adapter->exitCommands(), 1u);
  EXPECT_EQ(adapter->protocolErrors(), 0u);
}

// writeBlock of 12 F4 at 0x801FFF00: the last answer is the sum 06, and the bytes reach
// memory only once that sum byte has been exchanged.
TEST_F(Conversation, WorkedWriteExampleStoresOnlyWhenTheFrameIsWhole) {
  const auto before = consoleMemory();
  selectPort(0x378);
  ASSERT_EQ(syncAdapter(), 0);

  std::vector<std::uint8_t> sent = header(0x02, 0x801FFF00, 0, 2);
  append(sent, {0x12, 0xF4});
  append(sent, std::vector<std::uint8_t>(8, 0x00));
  std::vector<std::int32_t> want = {0x67, 0x74};
  want.insert(want.end(), sent.size() - 2, kAny);
  expectAnswers(exchangeBytes(sent), want);
  EXPECT_EQ(consoleMemory(), before) << "stored before the sum byte";

  EXPECT_EQ(exchangeByte(0x00, 8192), 0x06);
  EXPECT_EQ(adapter->memory()[0x1FFF00], 0x12);
  EXPECT_EQ(adapter->memory()[0x1FFF01], 0xF4);
  EXPECT_EQ(adapter->completedBlockWrites(), 1u);

  const std::uint8_t again[2] = {0x34, 0x56};
  EXPECT_EQ(writeBlock(again, 2, 0x801FFF00), 0);
  EXPECT_EQ(adapter->memory()[0x1FFF00], 0x34);
  EXPECT_EQ(adapter->memory()[0x1FFF01], 0x56);
  EXPECT_EQ(exitCommandMode(), 0);
  EXPECT_EQ(adapter->protocolErrors(), 0u);
}

struct ReadCase {
  const char* what;
  std::uint32_t address;
  std::uint32_t length;
  std::int32_t result;
};

class BlockRead : public SimTest, public ::testing::WithParamInterface<ReadCase> {};

// Addresses outside 0x80000000-0x801FFFFF, or a block running past the end, are refused: the
// adapter answers a sum that cannot match, so readBlock returns 1.
TEST_P(BlockRead, ChecksTheAddressRange) {
  const ReadCase c = GetParam();
  fillConsoleMemory();
  selectPort(0x378);
  ASSERT_EQ(syncAdapter(), 0);
  std::vector<std::uint8_t> buffer(c.length + 1, 0);
  EXPECT_EQ(readBlock(buffer.data(), c.length, c.address), c.result) << c.what;
  if (c.result == 0) {
    const std::uint8_t* source = adapter->memory() + (c.address - 0x80000000u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + c.length),
              std::vector<std::uint8_t>(source, source + c.length));
  }
  EXPECT_EQ(adapter->protocolErrors(), c.result == 0 ? 0u : 1u);
  EXPECT_EQ(exitCommandMode(), 0) << "still in step after the frame";
}

INSTANTIATE_TEST_SUITE_P(Frames, BlockRead,
                         ::testing::Values(ReadCase{"first block", 0x80000000, 256, 0},
                                           ReadCase{"last block", 0x801FFF00, 256, 0},
                                           ReadCase{"unaligned", 0x80123456, 300, 0},
                                           ReadCase{"no data phase", 0x80001200, 0, 0},
                                           ReadCase{"last byte", 0x801FFFFF, 1, 0},
                                           ReadCase{"past the end", 0x801FFF01, 256, 1},
                                           ReadCase{"above memory", 0x80200000, 256, 1},
                                           ReadCase{"below memory", 0x7FFFFF00, 256, 1},
                                           ReadCase{"other segment", 0xA0001000, 256, 1}),
                         [](const auto& testCase) { return caseName(testCase.param.what); });

struct WriteFrameCase {
  const char* what;
  std::uint32_t address;
  std::uint32_t lengthHigh;
  std::uint8_t trailer;     // sent as the fifth trailing byte
  std::uint8_t sumRequest;  // the byte sent for the sum
  bool stored;
};

class WriteFrame : public SimTest, public ::testing::WithParamInterface<WriteFrameCase> {};

// A write is stored only from a whole, well-formed frame; anything else gets a sum that
// cannot match and leaves memory as it was, and the adapter stays in step.
TEST_P(WriteFrame, StoresOnlyASoundFrame) {
  const WriteFrameCase c = GetParam();
  fillConsoleMemory();
  const auto before = consoleMemory();
  const std::vector<std::uint8_t> data = {0x11, 0x22, 0x33, 0x44};
  selectPort(0x378);
  ASSERT_EQ(syncAdapter(), 0);

  std::vector<std::uint8_t> sent = header(0x02, c.address, c.lengthHigh, 4);
  append(sent, data);
  std::vector<std::uint8_t> trailer(8, 0x00);
  trailer[4] = c.trailer;
  append(sent, trailer);
  sent.push_back(c.sumRequest);
  const auto answers = exchangeBytes(sent);
  const std::int32_t sum = (0x11 + 0x22 + 0x33 + 0x44) & 0xFF;

  if (c.stored) {
    EXPECT_EQ(answers.back(), sum) << c.what;
    auto after = before;
    std::copy(data.begin(), data.end(), after.begin() + (c.address - 0x80000000u));
    EXPECT_EQ(consoleMemory(), after);
    EXPECT_EQ(adapter->completedBlockWrites(), 1u);
    EXPECT_EQ(adapter->protocolErrors(), 0u);
  } else {
    EXPECT_GE(answers.back(), 0) << c.what;
    EXPECT_NE(answers.back(), sum) << c.what;
    EXPECT_EQ(consoleMemory(), before) << c.what;
    EXPECT_EQ(adapter->completedBlockWrites(), 0u);
    EXPECT_EQ(adapter->protocolErrors(), 1u);
  }
  EXPECT_EQ(exitCommandMode(), 0) << "still in step after the frame";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WriteFrame,
    ::testing::Values(WriteFrameCase{"sound", 0x80001000, 0, 0x00, 0x00, true},
                      WriteFrameCase{"last four bytes", 0x801FFFFC, 0, 0x00, 0x00, true},
                      WriteFrameCase{"runs past the end", 0x801FFFFE, 0, 0x00, 0x00, false},
                      WriteFrameCase{"above memory", 0x80200000, 0, 0x00, 0x00, false},
                      WriteFrameCase{"below memory", 0x7FFFFFFC, 0, 0x00, 0x00, false},
                      WriteFrameCase{"length high word", 0x80001000, 0x0001, 0x00, 0x00, false},
                      WriteFrameCase{"trailer not zero", 0x80001000, 0, 0x80, 0x00, false},
                      WriteFrameCase{"sum request high", 0x80001000, 0, 0x00, 0x10, false},
                      WriteFrameCase{"sum request low", 0x80001000, 0, 0x00, 0x01, false}),
    [](const auto& testCase) { return caseName(testCase.param.what); });

TEST_F(Conversation, ReadWithAFillerNotZeroGetsAWrongSum) {
  fillConsoleMemory();
  selectPort(0x378);
  ASSERT_EQ(syncAdapter(), 0);
  std::vector<std::uint8_t> sent = header(0x01, 0x80000100, 0, 3);
  append(sent, {0x00, 0x01, 0x00});
  append(sent, std::vector<std::uint8_t>(9, 0x00));
  const auto answers = exchangeBytes(sent);
  const std::uint8_t* m = adapter->memory() + 0x100;
  EXPECT_EQ(answers[11], m[0]);
  EXPECT_NE(answers.back(), (m[0] + m[1] + m[2]) & 0xFF);
  EXPECT_EQ(adapter->completedBlockReads(), 0u);
}

struct Step {
  enum Kind { FirstNibble, Nibble, Byte } kind;
  std::int32_t value;
  std::int32_t answer;
};

struct SyncCase {
  const char* what;
  bool afterBlockCommand;  // else the adapter is between conversations
  std::vector<Step> steps;
};

class Synchronisation : public SimTest, public ::testing::WithParamInterface<SyncCase> {};

// Between conversations a probe is answered 7. After a block command the adapter is in
// step within command mode: a 3 there begins the resynchronisation byte, answered 0x67, so a
// lone probe gets 6 and the next probe completes the byte with 7; one nibble out of step,
// 0x33 is answered 0x76 and the follow-up probe 7.
TEST_P(Synchronisation, FindsStepFromEitherState) {
  const SyncCase& c = GetParam();
  selectPort(0x378);
  ASSERT_EQ(syncAdapter(), 0);
  if (c.afterBlockCommand) {
    std::uint8_t buffer[256];
    ASSERT_EQ(readBlock(buffer, 256, 0x80000000), 0);
  } else {
    ASSERT_EQ(exitCommandMode(), 0);
  }
  for (const Step& s : c.steps) {
    std::int32_t got = 0;
    switch (s.kind) {
      case Step::FirstNibble:
        got = exchangeFirstNibble(s.value, 16384);
        break;
      case Step::Nibble:
        got = exchangeNibble(s.value, 16384);
        break;
      case Step::Byte:
        got = exchangeByte(s.value, 16384);
        break;
    }
    EXPECT_EQ(got, s.answer) << c.what << ", sending " << s.value;
  }
  EXPECT_EQ(exitCommandMode(), 0) << c.what << ": in step afterwards";
  EXPECT_EQ(syncAdapter(), 0);
  EXPECT_EQ(adapter->protocolErrors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Synchronisation,
    ::testing::Values(
        SyncCase{"probe between conversations", false, {{Step::FirstNibble, 3, 7}}},
        SyncCase{
            "probes in command mode", true, {{Step::FirstNibble, 3, 6}, {Step::FirstNibble, 3, 7}}},
        SyncCase{"resynchronisation byte in command mode", true, {{Step::Byte, 0x33, 0x67}}},
        SyncCase{"one nibble out of step",
                 true,
                 {{Step::FirstNibble, 3, 6}, {Step::Byte, 0x33, 0x76}, {Step::Nibble, 3, 7}}}),
    [](const auto& testCase) { return caseName(testCase.param.what); });

// A PC that gave up in the middle of a frame and starts over is found again at its probe.
TEST_F(Conversation, SyncAfterAFrameCutShort) {
  fillConsoleMemory();
  selectPort(0x378);
  ASSERT_EQ(syncAdapter(), 0);
  ASSERT_EQ(beginCommand(0x01), 0x01);
  exchangeWord(0x8000, 8192);
  exchangeWord(0x1000, 8192);
  exchangeWord(0, 8192);
  exchangeWord(256, 8192);
  for (int i = 0; i < 17; ++i) exchangeByte(0x00, 8192);

  EXPECT_EQ(syncAdapter(), 0);
  std::uint8_t buffer[256];
  EXPECT_EQ(readBlock(buffer, 256, 0x80001000), 0);
  EXPECT_EQ(exitCommandMode(), 0);
  EXPECT_EQ(adapter->completedBlockReads(), 1u);
}

struct AbandonedWrite {
  const char* what;
  std::uint32_t headerBytes;  // of the eight address and length bytes, sent before giving up
  bool highNibbleOnly;        // and then half of the next byte
};

class AbandonedWriteFrame : public SimTest, public ::testing::WithParamInterface<AbandonedWrite> {};

// A PC that gives up on a write frame part-way through its header and comes back later: the
// adapter has dropped the frame by then, so the first probe finds it, the next block write
// works and the abandoned frame stored nothing.
TEST_P(AbandonedWriteFrame, AdapterTimesTheFrameOutAndTheFirstProbeFindsIt) {
  const AbandonedWrite& c = GetParam();
  fillConsoleMemory();
  const std::vector<std::uint8_t> before = consoleMemory();
  selectPort(0x378);
  ASSERT_EQ(syncAdapter(), 0);
  ASSERT_GE(beginCommand(0x02), 0);
  const std::uint8_t headerBytes[8] = {0x80, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00};
  for (std::uint32_t i = 0; i < c.headerBytes; ++i) {
    ASSERT_GE(exchangeByte(headerBytes[i], 8192), 0);
  }
  if (c.highNibbleOnly) {
    ASSERT_GE(exchangeNibble(headerBytes[c.headerBytes] >> 4, 8192), 0);
  }

  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  int attempts = 1;
  while (syncAdapter() != 0 && attempts < 10000) ++attempts;
  EXPECT_EQ(attempts, 1) << c.what;

  std::vector<std::uint8_t> block(256);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i ^ 0x5A);
  EXPECT_EQ(writeBlock(block.data(), 256, 0x80002000), 0) << c.what;
  EXPECT_EQ(exitCommandMode(), 0) << c.what;
  std::vector<std::uint8_t> expected = before;
  std::copy(block.begin(), block.end(), expected.begin() + 0x2000);
  EXPECT_TRUE(consoleMemory() == expected) << c.what;
  EXPECT_EQ(adapter->completedBlockWrites(), 1u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Points, AbandonedWriteFrame,
                         ::testing::Values(AbandonedWrite{"after the command byte", 0, false},
                                           AbandonedWrite{"inside the high address byte", 0, true},
                                           AbandonedWrite{"after the high address word", 2, false},
                                           AbandonedWrite{"after three address bytes", 3, false},
                                           AbandonedWrite{"after the address", 4, false},
                                           AbandonedWrite{"after the high length word", 6, false},
                                           AbandonedWrite{"inside the low length byte", 7, true}),
                         [](const auto& testCase) { return caseName(testCase.param.what); });

}  // namespace
