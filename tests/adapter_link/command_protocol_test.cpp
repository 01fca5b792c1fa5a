// The command protocol's byte conversations: synchronisation and its fallbacks, the preamble
// retries, the exit status, and the block commands byte for byte.
#include "adapter_link/command_protocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/adapter_link/adapter_models.h"
#include "tests/adapter_link/link_fixture.h"

namespace {

using CommandProtocolTest = LinkTest;

// The value comes first and the count second, the reverse of the vector constructor. The
// parentheses matter: in braces the two numbers would be taken as elements instead of a count and
// a value.
std::vector<int> repeated(int value, std::size_t count) {
  return std::vector<int>(count, value);
}

// Joins the parts in order into one flat list, of nibbles or of bytes alike. A kNoAnswer has to be
// joined in after nibblesOf has split the bytes, because it stands for one unanswered nibble and
// not for a byte.
std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const std::vector<int>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Nothing answers here, so all five offers are polled to their limits: three probes, then two
// resync attempts that each give up after their first nibble.
TEST_F(CommandProtocolTest, SyncWithoutAnAdapterWaitsOutEveryProbeAndResync) {
  EXPECT_EQ(syncAdapter(), -1);
  // The waits add up to 16384 + 8192 + 8192 + 16384 + 8192 = 57344. Each of the two resync offers
  // is preceded by one look at the line, which makes 57346.
  EXPECT_EQ(port.readCount(), 57346u);
  // Five offers, each followed by the 0x00 that drops the PC's line again.
  EXPECT_EQ(port.writeCount(), 10u);
  // Three probes, then the high nibble of each 0x33; every wait its full poll count.
  EXPECT_EQ(port.writesTo(kData), (std::vector<std::uint8_t>{0x13, 0x00, 0x13, 0x00, 0x13, 0x00,
                                                             0x13, 0x00, 0x13, 0x00}));
  // The first probe and the first resync attempt get the long wait of 16384 reads, the later ones
  // half of it.
  EXPECT_EQ(waitsAfterOffers(port.accesses()), (std::vector<int>{16384, 8192, 8192, 16384, 8192}));
  expectRegisterDiscipline(port.accesses());
}

// With bit 7 inverted, the upper half of 0xFF reads as nibble 7, which is just what the first
// probe wants. The preamble fails all the same, because it first waits for the adapter's line to
// drop and here it never does.
TEST_F(CommandProtocolTest, StatusAlwaysFFSyncsAtOnceButNoCommandGetsThrough) {
  port.scriptReads({}, 0xFF);
  EXPECT_EQ(syncAdapter(), 0);
  // One whole exchange: the offer has nibble 3 in its low bits and bit 4 set beside it, two status
  // reads settle the answer, and 0x00 takes the offer back.
  EXPECT_EQ(port.accesses(),
            (std::vector<PortAccess>{portWrite(kData, 0x13), portRead(kStatus, 0xFF),
                                     portRead(kStatus, 0xFF), portWrite(kData, 0x00)}));
  // Without this the counts below would include the synchronisation's accesses.
  port.clearRecord();
  EXPECT_EQ(exitCommandMode(), -1);
  // Each of the three attempts takes one look and then a full wait for the line to drop: (1 +
  // 16384) + (1 + 8192) + (1 + 8192) = 32771.
  EXPECT_EQ(port.readCount(), 32771u);
  // Each preamble attempt sees the line up, drops its own and waits in vain: nothing offered.
  EXPECT_EQ(port.writesTo(kData), (std::vector<std::uint8_t>{0x00, 0x00, 0x00}));
}

// A probe offers nibble 3 and wants 7. After three failed probes, up to two resync attempts send
// 0x33: the answer 0x67 succeeds at once, while 0x76 calls for one follow-up probe that must get
// 7. Every offer is a 3, so it is the number of offers and their waits that show which path was
// taken.
TEST_F(CommandProtocolTest, SyncTriesProbesThenResyncAttempts) {
  struct Row {
    const char* name;
    std::vector<int> answers;  // nibbles, in the order the PC offers
    std::int32_t result;
    std::vector<int> offered;
    std::vector<int> waits;  // status reads after each offer
    // All status reads: the probes offer at once, the resync exchanges look at the line first.
    std::size_t reads;
  };
  // The read totals are the waits plus one look for each resync exchange, follow-up probes
  // included. The 0x76 row has six offers of two reads and three looks, 6 * 2 + 3 = 15. The
  // third-probe row never reaches the resync, so its total is the waits alone, 16384 + 8192 + 2 =
  // 24578.
  const Row rows[] = {
      {"first probe answered 7", {7}, 0, {3}, {2}, 2},
      {"third probe answered 7 after two time-outs",
       {kNoAnswer, kNoAnswer, 7},
       0,
       {3, 3, 3},
       {16384, 8192, 2},
       24578},
      {"wrong probes, then 0x33 answered 0x67",
       {0, 6, 15, 6, 7},
       0,
       repeated(3, 5),
       repeated(2, 5),
       12},
      {"0x33 answered 0x76, the follow-up probe 7",
       {0, 0, 0, 7, 6, 7},
       0,
       repeated(3, 6),
       repeated(2, 6),
       15},
      {"follow-up probe 6, second attempt answered 0x67",
       {0, 0, 0, 7, 6, 6, 6, 7},
       0,
       repeated(3, 8),
       repeated(2, 8),
       21},
      {"second attempt waits 8192 for its follow-up probe",
       {0, 0, 0, 7, 6, 6, 7, 6, kNoAnswer},
       -1,
       repeated(3, 9),
       concat({repeated(2, 8), {8192}}),
       8214},
      {"first resync byte times out in its low nibble",
       {0, 0, 0, 6, kNoAnswer, 6, 7},
       0,
       repeated(3, 7),
       {2, 2, 2, 2, 16384, 2, 2},
       16400},
      {"0x76 twice with wrong follow-ups",
       {0, 0, 0, 7, 6, 0, 7, 6, 0},
       -1,
       repeated(3, 9),
       repeated(2, 9),
       24},
  };
  for (const Row& row : rows) {
    port.clearRecord();
    // A new adapter for each row starts its script at the first nibble and its list of offers
    // empty.
    ScriptedAdapter adapter(port, kData);
    adapter.answerNibbles(row.answers);
    EXPECT_EQ(syncAdapter(), row.result) << row.name;
    EXPECT_EQ(adapter.offeredNibbles(), row.offered) << row.name;
    EXPECT_EQ(waitsAfterOffers(port.accesses()), row.waits) << row.name;
    EXPECT_EQ(port.readCount(), row.reads) << row.name;
    expectRegisterDiscipline(port.accesses());
  }
}

// A wrong answer or a time-out at either preamble letter starts again from G, up to three attempts
// in all. Once both letters are through, a failing command byte ends the call without another
// attempt. The result is the adapter's answer to the command byte, or -1 or -2 for the nibble of
// it that failed.
TEST_F(CommandProtocolTest, BeginCommandRetriesThePreambleThreeTimes) {
  struct Row {
    const char* name;
    std::vector<int> answers;  // nibbles
    std::int32_t result;
    std::vector<int> offered;  // nibbles
    std::vector<int> waits;
  };
  // Offers and waits must match in number. When T times out, the first attempt offers two nibbles
  // of G and one of T, and the second attempt with the command byte offers six, so both lists hold
  // nine entries. T waits only 8192 reads, even in the first attempt.
  const Row rows[] = {
      {"at once", nibblesOf({0x67, 0x74, 0x3C}), 0x3C, nibblesOf({0x47, 0x54, 0x01}),
       repeated(2, 6)},
      {"G never answered g", nibblesOf({0x47, 0x47, 0x47}), -1, nibblesOf({0x47, 0x47, 0x47}),
       repeated(2, 6)},
      {"wrong answer to T, then through", nibblesOf({0x67, 0x00, 0x67, 0x74, 0x3C}), 0x3C,
       nibblesOf({0x47, 0x54, 0x47, 0x54, 0x01}), repeated(2, 10)},
      {"T times out in its high nibble, then through",
       concat({nibblesOf({0x67}), {kNoAnswer}, nibblesOf({0x67, 0x74, 0xA0})}), 0xA0,
       concat({nibblesOf({0x47}), {0x5}, nibblesOf({0x47, 0x54, 0x01})}),
       concat({repeated(2, 2), {8192}, repeated(2, 6)})},
      {"command byte fails in its high nibble", concat({nibblesOf({0x67, 0x74}), {kNoAnswer}}), -1,
       concat({nibblesOf({0x47, 0x54}), {0x0}}), concat({repeated(2, 4), {8192}})},
      {"command byte fails in its low nibble", concat({nibblesOf({0x67, 0x74}), {0, kNoAnswer}}),
       -2, nibblesOf({0x47, 0x54, 0x01}), concat({repeated(2, 5), {8192}})},
  };
  for (const Row& row : rows) {
    port.clearRecord();
    ScriptedAdapter adapter(port, kData);
    adapter.answerNibbles(row.answers);
    EXPECT_EQ(beginCommand(0x01), row.result) << row.name;
    EXPECT_EQ(adapter.offeredNibbles(), row.offered) << row.name;
    EXPECT_EQ(waitsAfterOffers(port.accesses()), row.waits) << row.name;
  }
}

TEST_F(CommandProtocolTest, PreambleWaitsAreLongestInTheFirstAttempt) {
  // A silent adapter: each attempt is one unanswered high nibble of 0x47.
  EXPECT_EQ(beginCommand(0x02), -1);
  // 0x14 is the high nibble 4 of 0x47 with bit 4 set. The low nibble is never offered, since a
  // byte ends at its first unanswered nibble.
  EXPECT_EQ(port.writesTo(kData), (std::vector<std::uint8_t>{0x14, 0x00, 0x14, 0x00, 0x14, 0x00}));
  EXPECT_EQ(waitsAfterOffers(port.accesses()), (std::vector<int>{16384, 8192, 8192}));
}

// The exit command 0x65 is followed by a 0x00 whose answer is the status byte. The answer to 0x65
// itself is not judged, so 0x99 there does no harm, but a missing one ends the call.
TEST_F(CommandProtocolTest, ExitReturnsTheStatusByte) {
  struct Row {
    std::vector<int> answers;
    std::int32_t result;
  };
  // The status comes back as a number from 0 to 255, so 0xFF gives 255 and cannot be confused with
  // the -1 of a failed exchange.
  const Row rows[] = {
      {nibblesOf({0x67, 0x74, 0x99, 0x01}), 1},
      {nibblesOf({0x67, 0x74, 0x00, 0x00}), 0},
      {nibblesOf({0x67, 0x74, 0x00, 0xFF}), 255},
      {concat({nibblesOf({0x67, 0x74, 0x00}), {kNoAnswer}}), -1},
      {concat({nibblesOf({0x67, 0x74, 0x00}), {0, kNoAnswer}}), -2},
      {concat({nibblesOf({0x67, 0x74}), {kNoAnswer}}), -1},
  };
  for (const Row& row : rows) {
    port.clearRecord();
    ScriptedAdapter adapter(port, kData);
    adapter.answerNibbles(row.answers);
    EXPECT_EQ(exitCommandMode(), row.result);
    // Only a completed conversation is compared as bytes. The rows that fail on a high nibble
    // leave an odd number of nibbles, which do not pair up.
    if (row.result >= 0) {
      EXPECT_EQ(adapter.offeredBytes(), (std::vector<int>{0x47, 0x54, 0x65, 0x00}));
    }
  }
}

// The adapter's answers to a two-byte read at 0x80001200: preamble, any answers to the
// command and framing, the data A5 3C, any answers to the trailer, then the sum byte.
std::vector<int> readExampleAnswers(int sumAnswer) {
  // That makes 3 + 8 + 2 + 8 + 1 = 22 bytes. 0x11, 0x22 and 0x33 sit where the read ignores the
  // value it gets, so a read that stored or summed one of them by mistake would show.
  return nibblesOf(concat(
      {{0x67, 0x74, 0x11}, repeated(0x22, 8), {0xA5, 0x3C}, repeated(0x33, 8), {sumAnswer}}));
}

TEST_F(CommandProtocolTest, ReadBlockWorkedExample) {
  // After the preamble and the command come the address as two words, high word first, a zero word
  // and the length word 0x0002. Then follow one 0x00 for each data byte to fetch, the eight
  // trailer bytes, and a last 0x00 that fetches the sum.
  const std::vector<int> sent =
      concat({{0x47, 0x54, 0x01, 0x80, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00},
              repeated(0x00, 8),
              {0x00}});
  struct Row {
    int sumAnswer;
    std::int32_t result;
  };
  // 0xA5 + 0x3C = 0xE1, so only the first row agrees. A mismatch returns 1, apart from the
  // negative results of a failed exchange.
  for (const Row& row : {Row{0xE1, 0}, Row{0xE0, 1}, Row{0x00, 1}}) {
    port.clearRecord();
    ScriptedAdapter adapter(port, kData);
    adapter.answerNibbles(readExampleAnswers(row.sumAnswer));
    // The third byte is a guard: a read that stored more than two bytes would overwrite 0x5A.
    std::uint8_t buffer[3] = {0, 0, 0x5A};
    EXPECT_EQ(readBlock(buffer, 2, 0x80001200u), row.result) << row.sumAnswer;
    EXPECT_EQ(adapter.offeredBytes(), sent);
    // Kept even when the sums differ; nothing written past the length.
    EXPECT_EQ(buffer[0], 0xA5);
    EXPECT_EQ(buffer[1], 0x3C);
    EXPECT_EQ(buffer[2], 0x5A);
    expectRegisterDiscipline(port.accesses());
  }
}

TEST_F(CommandProtocolTest, WriteBlockWorkedExample) {
  // The framing is that of a read, but the data bytes themselves travel where a read sends its
  // 0x00 bytes.
  const std::vector<int> sent =
      concat({{0x47, 0x54, 0x02, 0x80, 0x1F, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x02, 0x12, 0xF4},
              repeated(0x00, 8),
              {0x00}});
  struct Row {
    int sumAnswer;
    std::int32_t result;
  };
  // 0x12 + 0xF4 = 0x106, of which only the low byte 0x06 is compared. The last row spells out that
  // truncation.
  for (const Row& row : {Row{0x06, 0}, Row{0x07, 1}, Row{0x106 & 0xFF, 0}}) {
    port.clearRecord();
    ScriptedAdapter adapter(port, kData);
    // The answers to the data bytes are not judged: 0xEE does no harm.
    adapter.answerNibbles(nibblesOf(concat({{0x67, 0x74, 0x00},
                                            repeated(0x00, 8),
                                            {0xEE, 0xEE},
                                            repeated(0x00, 8),
                                            {row.sumAnswer}})));
    const std::uint8_t data[2] = {0x12, 0xF4};
    EXPECT_EQ(writeBlock(data, 2, 0x801FFF00u), row.result) << row.sumAnswer;
    EXPECT_EQ(adapter.offeredBytes(), sent);
  }
}

// The high address word, the data bytes and the sum byte end the command when they fail. The low
// address word, the length word and the trailer words may fail: the rest of that word is skipped
// and the conversation goes on. A failed word returns minus the position of the lost nibble, so
// the fourth gives -4.
TEST_F(CommandProtocolTest, BlockCommandsStopOnlyAtTheExchangesThatAreJudged) {
  const std::vector<int> preamble = nibblesOf({0x67, 0x74, 0x00});
  struct Row {
    const char* name;
    bool write;
    std::vector<int> answers;
    std::int32_t result;
    std::size_t offeredNibbles;  // how far the PC got
  };
  // The sums count nibbles phase by phase. With the low address word lost they are 6 for preamble
  // and command, 4 for the high word, 1 for the lost word, 8 for the zero and length words, 4 for
  // data, 16 for the trailer and 2 for the sum, 41 in all.
  const Row rows[] = {
      {"high address word fails in its second nibble", false, concat({preamble, {0, kNoAnswer}}),
       -2, 8},
      {"high address word fails in its fourth nibble", false,
       concat({preamble, {0, 0, 0, kNoAnswer}}), -4, 10},
      {"low address word fails, the read goes on", false,
       concat({preamble,
               nibblesOf({0, 0}),
               {kNoAnswer},
               nibblesOf(repeated(0, 4)),
               nibblesOf({0xA5, 0x3C}),
               nibblesOf(repeated(0, 8)),
               nibblesOf({0xE1})}),
       0, 6 + 4 + 1 + 8 + 4 + 16 + 2},
      {"length word fails, the read goes on to a sum mismatch", false,
       concat({preamble,
               nibblesOf(repeated(0, 6)),
               {0, 0, kNoAnswer},
               nibblesOf({0xA5, 0x3C}),
               nibblesOf(repeated(0, 8)),
               nibblesOf({0xE0})}),
       1, 6 + 12 + 3 + 4 + 16 + 2},
      {"trailer fails, the sum still decides", false,
       concat({preamble,
               nibblesOf(repeated(0, 8)),
               nibblesOf({0xA5, 0x3C}),
               {kNoAnswer},
               nibblesOf(repeated(0, 6)),
               nibblesOf({0xE1})}),
       0, 6 + 16 + 4 + 1 + 12 + 2},
      {"second data byte fails in its high nibble", false,
       concat({preamble, nibblesOf(repeated(0, 8)), nibblesOf({0xA5}), {kNoAnswer}}), -1,
       6 + 16 + 2 + 1},
      {"sum byte fails in its low nibble", false,
       concat({preamble,
               nibblesOf(repeated(0, 8)),
               nibblesOf({0xA5, 0x3C}),
               nibblesOf(repeated(0, 8)),
               {0xE, kNoAnswer}}),
       -2, 6 + 16 + 4 + 16 + 2},
      {"first data byte of a write fails in its low nibble", true,
       concat({preamble, nibblesOf(repeated(0, 8)), {0, kNoAnswer}}), -2, 6 + 16 + 2},
      {"preamble never answered", true, {}, -1, 3},
  };
  for (const Row& row : rows) {
    port.clearRecord();
    ScriptedAdapter adapter(port, kData);
    adapter.answerNibbles(row.answers);
    std::uint8_t buffer[2] = {0x12, 0xF4};
    const std::int32_t result =
        row.write ? writeBlock(buffer, 2, 0x80001200u) : readBlock(buffer, 2, 0x80001200u);
    EXPECT_EQ(result, row.result) << row.name;
    EXPECT_EQ(adapter.offeredNibbles().size(), row.offeredNibbles) << row.name;
    // However the command ended, the PC's own line must be down again, or the next offer would not
    // start from an idle line.
    EXPECT_EQ(lastOf(port.accesses()), portWrite(kData, 0x00)) << row.name;
    expectRegisterDiscipline(port.accesses());
  }
}

TEST_F(CommandProtocolTest, EveryExchangeAfterThePreambleWaits8192Reads) {
  const std::vector<int> preamble = nibblesOf({0x67, 0x74, 0x00});
  struct Row {
    const char* name;
    std::vector<int> answers;  // then silence
    std::int32_t result;
    std::vector<int> lastWaits;
  };
  const Row rows[] = {
      // Low address word, zero word and length word each lose their first nibble; the first
      // data byte then ends the read.
      {"silent after the high address word",
       concat({preamble, nibblesOf({0x00, 0x00})}),
       -1,
       {8192, 8192, 8192, 8192}},
      // The four trailer words each lose their first nibble; the sum byte ends the read.
      {"silent after the data",
       concat({preamble, nibblesOf(repeated(0, 8)), nibblesOf({0xA5, 0x3C})}),
       -1,
       {2, 8192, 8192, 8192, 8192, 8192}},
  };
  for (const Row& row : rows) {
    port.clearRecord();
    ScriptedAdapter adapter(port, kData);
    adapter.answerNibbles(row.answers);
    std::uint8_t buffer[2];
    EXPECT_EQ(readBlock(buffer, 2, 0x80001200u), row.result) << row.name;
    const std::vector<int> waits = waitsAfterOffers(port.accesses());
    // Stops the test here if there are too few waits, since the subtraction below would then step
    // back past the beginning of the vector.
    ASSERT_GE(waits.size(), row.lastWaits.size());
    EXPECT_EQ(std::vector<int>(waits.end() - std::ssize(row.lastWaits), waits.end()), row.lastWaits)
        << row.name;
  }
}

TEST_F(CommandProtocolTest, EmptyBlockHasNoDataPhase) {
  struct Row {
    int sumAnswer;
    std::int32_t result;
  };
  // The sum over no bytes is 0, so 0x00 agrees and 0x05 is a mismatch.
  for (const Row& row : {Row{0x00, 0}, Row{0x05, 1}}) {
    port.clearRecord();
    ScriptedAdapter adapter(port, kData);
    // The sixteen zeros answer eight framing bytes and eight trailer bytes, with nothing for data
    // between them.
    adapter.answerNibbles(
        nibblesOf(concat({{0x67, 0x74, 0x00}, repeated(0, 16), {row.sumAnswer}})));
    // A null buffer is allowed with length 0, because no data byte is ever stored.
    EXPECT_EQ(readBlock(nullptr, 0, 0x80001200u), row.result);
    EXPECT_EQ(adapter.offeredBytes(),
              concat({{0x47, 0x54, 0x01, 0x80, 0x00, 0x12, 0x00}, repeated(0, 13)}));
  }
}

TEST_F(CommandProtocolTest, BlockLongerThanTheLengthWordIsRefusedUntouched) {
  // Framed with a truncated length, the surplus bytes would reach the adapter as commands.
  port.scriptReads({}, 0xF8);
  static std::uint8_t buffer[0x10000];
  // The length word has 16 bits, so 0xFFFF is the longest block it can express. 0x10000 would be
  // framed as 0 and 0x10001 as 1.
  EXPECT_EQ(readBlock(buffer, 0x10000, 0x80000000u), -1);
  EXPECT_EQ(writeBlock(buffer, 0x10001, 0x80000000u), -1);
  EXPECT_TRUE(port.accesses().empty());
}

TEST_F(CommandProtocolTest, WithoutAPortEveryOperationFailsUntouched) {
  selectPort(0);
  // Selecting a port may leave accesses in the record, and the check at the end wants none from
  // the operations.
  port.clearRecord();
  port.scriptReads({}, 0xF8);
  std::uint8_t buffer[4] = {};
  const std::function<std::int32_t()> operations[] = {
      [] { return syncAdapter(); },
      [] { return resyncAdapter(); },
      [] { return beginCommand(0x01); },
      [] { return exitCommandMode(); },
      [&] { return readBlock(buffer, 4, 0x80000000u); },
      [&] { return writeBlock(buffer, 4, 0x80000000u); },
  };
  for (const auto& operation : operations) EXPECT_EQ(operation(), -1);
  EXPECT_TRUE(port.accesses().empty());
}

}  // namespace
