// The nibble link's register traffic, access by access: decoding, waits counted in status
// reads, the handshake in both directions, byte and word framing, and port selection.
#include "adapter_link/nibble_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/adapter_link/adapter_models.h"
#include "tests/adapter_link/link_fixture.h"

namespace {

using NibbleLinkTest = LinkTest;

// Bit 3 of the status is the adapter's line, and the top four bits carry the nibble with bit 7
// inverted: 0x88 has bit 7 set and gives 0, 0x08 has it clear and gives 8, 0xC8 gives 4.
TEST_F(NibbleLinkTest, DecodesTheAnswerFromTheReadAfterTheRaisedLineIgnoringBits0To2) {
  struct Row {
    std::uint8_t status;
    std::int32_t nibble;
  };
  const Row rows[] = {{0x88, 0}, {0x08, 8}, {0xF8, 7}, {0x78, 15},
                      {0x8F, 0}, {0x18, 9}, {0xC8, 4}, {0x38, 11}};
  for (const Row& row : rows) {
    // Each row is tried with all eight patterns of bits 0 to 2; the result must not change.
    for (std::uint8_t low = 0; low < 8; ++low) {
      const auto answer = static_cast<std::uint8_t>((row.status & 0xF8) | low);
      port.clearRecord();
      // The first reading would decode as 7: only the second one may count.
      port.scriptReads({0xF8, answer}, 0x00);
      EXPECT_EQ(receiveNibble(100), row.nibble) << std::hex << int(answer);
      EXPECT_EQ(port.accesses(),
                (std::vector<PortAccess>{portRead(kStatus, 0xF8), portRead(kStatus, answer)}));
    }
  }
}

// A poll that finds the line raised is followed by one more read for the answer, so success costs
// one read more than the polls used. A timeout costs exactly the poll count.
TEST_F(NibbleLinkTest, ReceiveWaitsExactlyThePollCountForTheLineToRise) {
  constexpr int kNeverRaised = -1;
  struct Row {
    int lowReadsBeforeRaise;  // status reads that show the line low before it rises
    std::int32_t result;
    std::size_t reads;
  };
  const Row rows[] = {
      {0, 9, 2},               // raised at the first poll, then the answer read
      {99, 9, 101},            // raised at the hundredth poll
      {100, -1, 100},          // would rise at the 101st read: too late
      {kNeverRaised, -1, 100}  // a silent adapter
  };
  for (const Row& row : rows) {
    port.clearRecord();
    if (row.lowReadsBeforeRaise == kNeverRaised) {
      port.scriptReads({}, 0x80);
    } else {
      // The low readings run out into an endless 0x18, which has bit 3 set and decodes as 9. It
      // serves both the poll that sees the raised line and the answer read after it.
      port.scriptReads(
          std::vector<std::uint8_t>(static_cast<std::size_t>(row.lowReadsBeforeRaise), 0x80), 0x18);
    }
    EXPECT_EQ(receiveNibble(100), row.result) << row.lowReadsBeforeRaise;
    EXPECT_EQ(port.readCount(), row.reads) << row.lowReadsBeforeRaise;
    EXPECT_EQ(port.writeCount(), 0u);
  }
}

// The first status read only looks at the line and is not counted as a poll. If the line is low
// the offer follows directly; if it is raised, 0x00 is written and up to 100 polls wait for the
// drop, so a stuck line takes 1 + 100 reads.
TEST_F(NibbleLinkTest, SendOffersAtOnceFromIdleAndWaitsForARaisedLineToDrop) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> status;  // what the status register shows, read by read
    std::uint8_t afterwards;
    std::int32_t result;
    std::size_t reads;
    std::vector<std::uint8_t> dataWrites;
  };
  const std::vector<std::uint8_t> stillRaised99(99, 0x08);
  // The first 0x08 is the look before the 0x00 write, the next 99 are failed polls, and the
  // closing 0x00 is what poll 100 sees: 101 reads in all.
  std::vector<std::uint8_t> dropsAtPoll100 = {0x08};
  dropsAtPoll100.insert(dropsAtPoll100.end(), stillRaised99.begin(), stillRaised99.end());
  dropsAtPoll100.push_back(0x00);
  const Row rows[] = {
      {"idle", {0x00}, 0x00, 0, 1, {0x1D}},
      {"drops at first poll", {0x08, 0x00}, 0x00, 0, 2, {0x00, 0x1D}},
      {"drops at poll 100", dropsAtPoll100, 0x00, 0, 101, {0x00, 0x1D}},
      {"stuck", {}, 0x08, -1, 101, {0x00}},
  };
  for (const Row& row : rows) {
    port.clearRecord();
    port.scriptReads(row.status, row.afterwards);
    // Only the low four bits of the nibble go out.
    EXPECT_EQ(sendNibble(0x7D, 100), row.result) << row.name;
    EXPECT_EQ(port.readCount(), row.reads) << row.name;
    EXPECT_EQ(port.writesTo(kData), row.dataWrites) << row.name;
  }
}

TEST_F(NibbleLinkTest, StuckLineFailsTheSendAndTheExchangeWithoutAnOffer) {
  port.scriptReads({}, 0x08);
  EXPECT_EQ(sendNibble(5, 100), -1);
  // SetUp clears the record after selecting the port, so the two writes of the selection are not
  // part of this list.
  std::vector<PortAccess> expected = {portRead(kStatus, 0x08), portWrite(kData, 0x00)};
  expected.insert(expected.end(), 100, portRead(kStatus, 0x08));
  EXPECT_EQ(port.accesses(), expected);

  port.clearRecord();
  EXPECT_EQ(exchangeNibble(5, 100), -1);
  // The exchange ends with the failed send: no offer and no closing 0x00 after the waits.
  EXPECT_EQ(port.accesses(), expected);
}

// The first nibble of a conversation is offered without looking at the line beforehand. An already
// raised line therefore passes as the adapter's response: 0x08 ends the wait and the next read,
// 0xA8, decodes as 2. An ordinary exchange would write 0x00 here and wait for the drop.
TEST_F(NibbleLinkTest, FirstNibbleOnARaisedLineTakesTheStatusAsTheAnswer) {
  port.scriptReads({0x08, 0xA8}, 0x08);
  EXPECT_EQ(exchangeFirstNibble(3, 16384), 2);
  EXPECT_EQ(port.accesses(),
            (std::vector<PortAccess>{portWrite(kData, 0x13), portRead(kStatus, 0x08),
                                     portRead(kStatus, 0xA8), portWrite(kData, 0x00)}));
}

// Nothing is scripted, so each read returns 0x00 and the line never rises. exchangeNibble needs 51
// reads because it looks at the line before offering; exchangeFirstNibble skips that look and uses
// just its 50 polls.
TEST_F(NibbleLinkTest, FailedReceiveStillDropsThePcLine) {
  struct Row {
    const char* name;
    std::function<std::int32_t()> exchange;
    std::size_t reads;
  };
  const Row rows[] = {
      {"exchangeNibble", [] { return exchangeNibble(6, 50); }, 51},
      {"exchangeFirstNibble", [] { return exchangeFirstNibble(6, 50); }, 50},
  };
  for (const Row& row : rows) {
    port.clearRecord();
    EXPECT_EQ(row.exchange(), -1) << row.name;
    EXPECT_EQ(port.readCount(), row.reads) << row.name;
    EXPECT_EQ(port.writesTo(kData), (std::vector<std::uint8_t>{0x16, 0x00})) << row.name;
    // Compared with the whole record, not only the writes, so the closing 0x00 must come after the
    // last poll.
    EXPECT_EQ(lastOf(port.accesses()), portWrite(kData, 0x00)) << row.name;
  }
}

// Each nibble takes five accesses: a look at the line, the offer, the poll that sees it raised,
// the answer read and the closing 0x00. A line still up at the second look adds one 0x00 write and
// one poll, twelve accesses in all. Sending 0x47 offers 4 then 7; 0xE8 and 0xF8 decode as 6 and 7,
// giving 0x67.
TEST_F(NibbleLinkTest, OneByteIsTenAccessesPlusOneIdleWriteForALateDrop) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> reads;
    std::vector<PortAccess> accesses;
  };
  const Row rows[] = {
      {"line down before the low nibble",
       {0x00, 0xE8, 0xE8, 0x00, 0xF8, 0xF8},
       {portRead(kStatus, 0x00), portWrite(kData, 0x14), portRead(kStatus, 0xE8),
        portRead(kStatus, 0xE8), portWrite(kData, 0x00), portRead(kStatus, 0x00),
        portWrite(kData, 0x17), portRead(kStatus, 0xF8), portRead(kStatus, 0xF8),
        portWrite(kData, 0x00)}},
      {"line still raised before the low nibble",
       {0x00, 0xE8, 0xE8, 0xE8, 0x00, 0xF8, 0xF8},
       {portRead(kStatus, 0x00), portWrite(kData, 0x14), portRead(kStatus, 0xE8),
        portRead(kStatus, 0xE8), portWrite(kData, 0x00), portRead(kStatus, 0xE8),
        portWrite(kData, 0x00), portRead(kStatus, 0x00), portWrite(kData, 0x17),
        portRead(kStatus, 0xF8), portRead(kStatus, 0xF8), portWrite(kData, 0x00)}},
  };
  for (const Row& row : rows) {
    port.clearRecord();
    port.scriptReads(row.reads, 0x00);
    EXPECT_EQ(exchangeByte(0x47, 8192), 0x67) << row.name;
    EXPECT_EQ(port.accesses(), row.accesses) << row.name;
  }
}

// The failure code is the position of the unanswered nibble, counted from 1 at the high end and
// negated. With two answers, 1 and 2 go through, 3 is offered in vain and the result is -3; the
// answers already received are discarded.
TEST_F(NibbleLinkTest, WordFailsWithTheCodeOfTheNibbleThatGotNoAnswer) {
  struct Row {
    std::size_t answeredNibbles;
    std::int32_t result;
  };
  const Row rows[] = {{0, -1}, {1, -2}, {2, -3}, {3, -4}, {4, 0xC3A5}};
  for (const Row& row : rows) {
    port.clearRecord();
    ScriptedAdapter adapter(port, kData);
    const std::vector<int> answers = {0xC, 0x3, 0xA, 0x5};
    // The braces hold a begin and end pointer, so the adapter gets the first answeredNibbles
    // entries, and none at all for the first row.
    adapter.answerNibbles({answers.data(), answers.data() + row.answeredNibbles});
    EXPECT_EQ(exchangeWord(0x1234, 100), row.result) << row.answeredNibbles;
    // The failed nibble is the last one offered: nothing more goes out.
    const std::vector<int> sent = {1, 2, 3, 4};
    // One nibble more than was answered is offered, capped at four because a complete word has no
    // fifth.
    const std::size_t offered = row.answeredNibbles < 4 ? row.answeredNibbles + 1 : 4;
    EXPECT_EQ(adapter.offeredNibbles(), std::vector<int>(sent.data(), sent.data() + offered));
    EXPECT_EQ(lastOf(port.accesses()), portWrite(kData, 0x00));
    expectRegisterDiscipline(port.accesses());
  }
}

// Higher bits are dropped rather than rejected: 0x80001200 goes out as 1, 2, 0, 0 and the byte
// 0x1234 as 3, 4. A negative byte value is cut the same way, so -1 goes out as 15, 15.
TEST_F(NibbleLinkTest, SendsOnlyTheLowBitsOfWordsAndBytes) {
  struct Row {
    const char* name;
    std::function<std::int32_t()> exchange;
    std::vector<int> nibbles;
  };
  const Row rows[] = {
      {"word 0x80001200", [] { return exchangeWord(0x80001200u, 100); }, {1, 2, 0, 0}},
      {"word 0xFFFF", [] { return exchangeWord(0xFFFFu, 100); }, {15, 15, 15, 15}},
      {"byte 0x1234", [] { return exchangeByte(0x1234, 100); }, {3, 4}},
      {"byte -1", [] { return exchangeByte(-1, 100); }, {15, 15}},
  };
  for (const Row& row : rows) {
    port.clearRecord();
    ScriptedAdapter adapter(port, kData);
    // Zero answers make each result 0 whatever was sent; the byte rows use only two of the four.
    adapter.answerNibbles({0, 0, 0, 0});
    EXPECT_EQ(row.exchange(), 0) << row.name;
    EXPECT_EQ(adapter.offeredNibbles(), row.nibbles) << row.name;
    expectRegisterDiscipline(port.accesses());
  }
}

// The word uses the first four answers and the byte the remaining two. 0x801F has bit 15 set and
// must still come back positive, since negative results mean failure.
TEST_F(NibbleLinkTest, AnswersAreCombinedHighFirst) {
  ScriptedAdapter adapter(port, kData);
  adapter.answerNibbles({0x8, 0x0, 0x1, 0xF, 0x0, 0x6});
  EXPECT_EQ(exchangeWord(0, 100), 0x801F);
  EXPECT_EQ(exchangeByte(0, 100), 0x06);
}

// Claims and accesses are recorded in separate lists, so their order shows only in the refused
// row: the claim is there but no register was written. An address whose low 16 bits are 0 is not
// even claimed.
TEST_F(NibbleLinkTest, SelectPortUsesTheLow16BitsAndClaimsBeforeTouchingIt) {
  struct Row {
    const char* name;
    std::uint32_t address;
    bool claimSucceeds;
    std::uint16_t selected;
    std::vector<std::uint16_t> claims;
    std::vector<PortAccess> accesses;
  };
  const Row rows[] = {
      {"0x10378",
       0x10378,
       true,
       0x378,
       {0x378},
       {portWrite(kControl, 0x00), portWrite(kData, 0x00)}},
      {"0x278", 0x278, true, 0x278, {0x278}, {portWrite(0x27A, 0x00), portWrite(0x278, 0x00)}},
      {"0xEC00",
       0xEC00,
       true,
       0xEC00,
       {0xEC00},
       {portWrite(0xEC02, 0x00), portWrite(0xEC00, 0x00)}},
      {"0x10000", 0x10000, true, 0, {}, {}},
      {"0", 0, true, 0, {}, {}},
      {"claim refused", 0x378, false, 0, {0x378}, {}},
  };
  for (const Row& row : rows) {
    port.clearRecord();
    port.setClaimResult(row.claimSucceeds, "refused");
    // A stale selection is planted first, so a row expecting 0 proves that selectPort cleared it.
    appState.selectedPort = 0x1234;
    selectPort(row.address);
    EXPECT_EQ(appState.selectedPort, row.selected) << row.name;
    EXPECT_EQ(port.claims(), row.claims) << row.name;
    EXPECT_EQ(port.accesses(), row.accesses) << row.name;
  }
}

// SetUp left 0x378 selected, so the final 0 means that selection was given up.
TEST_F(NibbleLinkTest, SelectPortWithoutADeviceSelectsNothing) {
  usePortDevice(nullptr);
  selectPort(0x378);
  EXPECT_EQ(appState.selectedPort, 0);
}

TEST_F(NibbleLinkTest, NothingIsTouchedWhileNoPortIsSelected) {
  struct Row {
    const char* name;
    std::function<std::int32_t()> operation;
    std::int32_t result;
  };
  const Row rows[] = {
      {"sendNibble", [] { return sendNibble(3, 100); }, -1},
      {"receiveNibble", [] { return receiveNibble(100); }, -1},
      {"exchangeNibble", [] { return exchangeNibble(3, 100); }, -1},
      {"exchangeFirstNibble", [] { return exchangeFirstNibble(3, 100); }, -10},
      {"exchangeByte", [] { return exchangeByte(0x47, 100); }, -1},
      {"exchangeWord", [] { return exchangeWord(0x8000, 100); }, -1},
  };
  // An adapter that would answer everything: a result other than the failure is a link fault.
  port.scriptReads({}, 0xF8);
  for (const char* how : {"address 0", "device removed"}) {
    // Wrapped in a string to compare the text; two char pointers would compare addresses.
    if (std::string(how) == "address 0") {
      selectPort(0);
    } else {
      // The port has to be selected while the device is still installed, so that only the missing
      // device can stop the operations.
      selectPort(kData);
      usePortDevice(nullptr);
    }
    // Selecting kData wrote to two registers; those writes must not count against the operations.
    port.clearRecord();
    for (const Row& row : rows) {
      EXPECT_EQ(row.operation(), row.result) << how << ": " << row.name;
    }
    EXPECT_TRUE(port.accesses().empty()) << how;
    usePortDevice(&port);
  }
}

TEST_F(NibbleLinkTest, ALingeringLineIsWaitedOutBeforeTheNextOffer) {
  // The first offer goes unanswered; after that the adapter holds its line for three reads
  // after each answer, so every later exchange must first see it drop, then offer from Idle.
  ScriptedAdapter adapter(port, kData);
  adapter.setLatency(0, 3);
  adapter.answerNibbles({kNoAnswer, 0x6, 0x7});
  EXPECT_EQ(exchangeNibble(1, 20), -1);
  EXPECT_EQ(exchangeNibble(2, 20), 6);
  EXPECT_EQ(exchangeNibble(3, 20), 7);
  EXPECT_EQ(adapter.offersOnRaisedLine(), 0u);
  // After the unanswered 0x11 the line is low, so 0x12 follows at once. The answer to 0x12 leaves
  // the line up, which costs the second 0x00 before 0x13.
  EXPECT_EQ(port.writesTo(kData),
            (std::vector<std::uint8_t>{0x11, 0x00, 0x12, 0x00, 0x00, 0x13, 0x00}));
}

}  // namespace
