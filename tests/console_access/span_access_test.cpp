// Span reads and writes on the virtual adapter: span sets joined as they should be, the plans'
// commands and conversations, register accesses equal to the wire's cost formula, reads that
// touch no byte outside their spans, writes that put no byte they did not mean to, verify of
// exactly the bytes written, the ten attempts per command, and whole blocks on request.
#include "console_access/span_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "adapter_sim/virtual_adapter.h"
#include "common/app_state.h"
#include "tests/console_access/virtual_console.h"
#include "tests/wire_cost.h"

namespace {

// Checks the path a set of byte ranges takes to console memory and back. The first tests need no
// console: they check how SpanSet merges ranges, then how planRead and planWrite cut them into
// commands grouped in conversations. The later tests run readSpans and writeSpansVerified inside
// VirtualConsole::held, which leaves the register accesses of that one run in console.accesses.
// Expected costs come from conversationAccesses plus one port selection per run, so a wasted
// command or a needless conversation fails a test even when the data is right.
constexpr std::uint64_t kPortSelection = kPortSelectionAccesses;

std::vector<ByteSpan> spansOf(const SpanSet& set) {
  return set.spans();
}

// The bridging case shows a late span swallowing earlier ones: {11, 20} covers 11 to 30, touches
// all three spans already there and leaves 10 to 31, which is 22 bytes. A single free byte, as at
// 12 between {10, 2} and {13, 3}, is enough to keep spans apart.
TEST(SpanSetTest, KeepsSpansInOrderWithOverlappingAndAdjacentOnesJoined) {
  struct Case {
    const char* name;
    std::vector<ByteSpan> added;
    std::vector<ByteSpan> kept;
  };
  const Case cases[] = {
      {"apart, added out of order", {{100, 4}, {10, 2}}, {{10, 2}, {100, 4}}},
      {"adjacent", {{10, 2}, {12, 3}}, {{10, 5}}},
      {"one byte apart stays apart", {{10, 2}, {13, 3}}, {{10, 2}, {13, 3}}},
      {"overlapping", {{10, 8}, {14, 10}}, {{10, 14}}},
      {"inside another", {{10, 20}, {12, 2}}, {{10, 20}}},
      {"bridging three", {{10, 2}, {20, 2}, {30, 2}, {11, 20}}, {{10, 22}}},
      {"empty dropped", {{10, 0}, {40, 1}}, {{40, 1}}},
      {"the image's last byte", {{kMemoryImageSize - 1, 1}}, {{kMemoryImageSize - 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpanSet set;
    for (const ByteSpan& span : c.added) set.add(span);
    EXPECT_EQ(spansOf(set), c.kept);
  }
  // Spans are half-open: {10, 2} holds 10 and 11 but not 12, and {20, 3} ends with 22. Both sides
  // of each end are probed to catch an off-by-one.
  const SpanSet set{{10, 2}, {20, 3}};
  EXPECT_EQ(set.byteCount(), 5u);
  EXPECT_FALSE(set.contains(9));
  EXPECT_TRUE(set.contains(11));
  EXPECT_FALSE(set.contains(12));
  EXPECT_TRUE(set.contains(22));
  EXPECT_FALSE(set.contains(23));
}

using Conversations = std::vector<std::vector<PlannedCommand>>;

// The limit of 19 follows from the cost of a command, 200 accesses plus 10 a byte. Reading through
// a gap of 19 costs 190, less than another command's 200; at 20 the two are equal and the plan
// keeps separate commands. A write can't cover a gap at all, since it would put bytes nobody asked
// to change.
TEST(SpanPlanTest, AReadCoversGapsUpToNineteenBytesAndAWriteNone) {
  struct Case {
    const char* name;
    SpanSet spans;
    Conversations read;
    Conversations write;
  };
  // In the last case the budget is met exactly: 4000 bytes cost 40200 and 76 bytes cost 960,
  // together 41160, the same as one command of 4096 bytes. The single byte at 6000 would add 210,
  // so it opens a second conversation.
  const Case cases[] = {
      {"gap of 19 covered", {{100, 1}, {120, 1}}, {{{100, 21}}}, {{{100, 1}, {120, 1}}}},
      {"gap of 20 not", {{100, 1}, {121, 1}}, {{{100, 1}, {121, 1}}}, {{{100, 1}, {121, 1}}}},
      {"words 19 apart", {{100, 4}, {123, 4}}, {{{100, 27}}}, {{{100, 4}, {123, 4}}}},
      {"across a block edge", {{250, 10}}, {{{250, 10}}}, {{{250, 10}}}},
      {"bulk: commands of 4 KiB, one to a conversation",
       {{0, 10000}},
       {{{0, 4096}}, {{4096, 4096}}, {{8192, 1808}}},
       {{{0, 4096}}, {{4096, 4096}}, {{8192, 1808}}}},
      {"a conversation costs at most what one bulk command does",
       {{0, 4000}, {5000, 76}, {6000, 1}},
       {{{0, 4000}, {5000, 76}}, {{6000, 1}}},
       {{{0, 4000}, {5000, 76}}, {{6000, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planRead(c.spans).conversations, c.read);
    EXPECT_EQ(planWrite(c.spans).conversations, c.write);
  }
  // The table spells its lengths as plain numbers; this ties them to the constant, so a changed
  // bulk length shows up here by name.
  EXPECT_EQ(kBulkCommandLength, 4096u);
}

TEST(SpanPlanTest, ScatteredBytesShareConversationsUpToTheBudget) {
  // A one-byte command costs 210 accesses: 196 of them cost what one bulk command does.
  for (const std::uint32_t count : {196u, 197u}) {
    SCOPED_TRACE(count);
    SpanSet spans;
    // Spans 30 apart leave gaps of 29 bytes, too wide to be read through, so each byte stays a
    // command of its own.
    for (std::uint32_t i = 0; i < count; ++i) spans.add({i * 30, 1});
    const TransferPlan plan = planRead(spans);
    // An assertion that ends the test, because the next check indexes the first conversation. With
    // 197 spans the first conversation is still filled to 196 and only the last command moves to
    // the second.
    ASSERT_EQ(plan.conversations.size(), count == 196 ? 1u : 2u);
    EXPECT_EQ(plan.conversations[0].size(), 196u);
    EXPECT_EQ(plan.commandCount(), count);
  }
}

TEST(SpanPlanTest, WholeBlocksPlanEveryBlockThatHoldsAByteOneToAConversation) {
  // The span {250, 10} runs over the edge at 256 and so needs blocks 0 and 1, which {10, 1} and
  // {300, 1} need too. Each block must still appear once, and the neighbouring blocks must not be
  // joined into one longer command.
  const SpanSet spans{{10, 1}, {250, 10}, {300, 1}, {0x1000, 1}};
  const Conversations blocks = {{{0, 256}}, {{256, 256}}, {{0x1000, 256}}};
  EXPECT_EQ(planRead(spans, true).conversations, blocks);
  EXPECT_EQ(planWrite(spans, true).conversations, blocks);
}

TEST(SpanAccessTest, AReadCostsTheWiresFormulaAndChangesOnlyItsSpansBytes) {
  struct Case {
    const char* name;
    SpanSet spans;
    std::uint64_t accesses;
  };
  const Case cases[] = {
      {"one byte", {{0x1F1234, 1}}, conversationAccesses({1})},
      {"candidates 19 bytes apart: one command",
       {{0x100, 1}, {0x114, 1}},
       conversationAccesses({21})},
      {"candidates 20 bytes apart: two", {{0x100, 1}, {0x115, 1}}, conversationAccesses({1, 1})},
      {"three words in three blocks",
       {{0x1000, 4}, {0x2000, 4}, {0x3000, 4}},
       conversationAccesses({4, 4, 4})},
      {"10000 bytes",
       {{0x10, 10000}},
       conversationAccesses({4096}) * 2 + conversationAccesses({1808})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualConsole console;
    // The filler 0xEE marks bytes the read must leave alone. In the 19-byte gap case 21 bytes
    // travel, but only the two candidates may land in the image; the gap bytes have to be
    // discarded.
    std::vector<std::uint8_t> image(kMemoryImageSize, 0xEE);
    ASSERT_TRUE(console.held([&](HeldRun& run) { return readSpans(run, c.spans, image); }).ok());
    EXPECT_EQ(console.accesses, kPortSelection + c.accesses);
    // The plan's own estimate must match the measured cost as well. It leaves out port selection,
    // which belongs to the run and not to the plan.
    EXPECT_EQ(console.accesses, kPortSelection + planRead(c.spans).accesses());
    for (std::uint32_t offset = 0; offset < kMemoryImageSize; ++offset) {
      const std::uint8_t expected =
          c.spans.contains(offset) ? console.adapter->memory()[offset] : 0xEE;
      if (image[offset] != expected) {
        // ADD_FAILURE lets the test go on, so the loop stops at the first bad byte instead of
        // reporting a whole image of them.
        ADD_FAILURE() << "image byte " << offset;
        break;
      }
    }
  }
}

TEST(SpanAccessTest, AWritePutsOnlyItsSpansBytesAndVerifiesExactlyThem) {
  VirtualConsole console;
  // Console memory outside the spans differs from the image the write comes from.
  std::vector<std::uint8_t> image(kMemoryImageSize, 0x5A);
  std::vector<std::uint8_t> before(console.adapter->memory(),
                                   console.adapter->memory() + kMemoryImageSize);
  // Added out of address order on purpose: the set sorts them, hence the lengths 4, 1, 2 in the
  // expected cost. The first two spans lie only 11 bytes apart, which a planned read would cover
  // with one command, yet the read-back repeats the write's separate commands.
  const SpanSet spans{{0x1F1234, 1}, {0x1F1240, 2}, {0x0FFFE, 4}};
  ASSERT_TRUE(
      console.held([&](HeldRun& run) { return writeSpansVerified(run, spans, image); }).ok());
  // No read before the write; the three commands written, then read back, in one conversation:
  // the console's game has no conversation start between a write and its read-back.
  EXPECT_EQ(console.accesses, kPortSelection + conversationAccesses({4, 1, 2, 4, 1, 2}));
  for (std::uint32_t offset = 0; offset < kMemoryImageSize; ++offset) {
    const std::uint8_t expected = spans.contains(offset) ? 0x5A : before[offset];
    if (console.adapter->memory()[offset] != expected) {
      ADD_FAILURE() << "console byte " << offset;
      break;
    }
  }
  // Without verify, the write alone.
  ASSERT_TRUE(
      console.held([&](HeldRun& run) { return writeSpansVerified(run, spans, image, false); })
          .ok());
  EXPECT_EQ(console.accesses, kPortSelection + conversationAccesses({4, 1, 2}));
  // An empty set holds no conversation.
  ASSERT_TRUE(console.held([&](HeldRun& run) { return writeSpansVerified(run, {}, image); }).ok());
  // Zero means that not even the port selection was made, unlike the run above, which paid for it
  // again.
  EXPECT_EQ(console.accesses, 0u);
}

TEST(SpanAccessTest, VerifyNamesTheFirstWrittenAddressThatDidNotTake) {
  VirtualConsole console;
  std::vector<std::uint8_t> image(kMemoryImageSize, 0x5A);
  // The second command of the write is acknowledged but not stored.
  console.setFault("write-drop:2");
  // Commands go out in address order, so the dropped second one is the span at 0x2100. The pattern
  // holds 0x21 there, which differs from the 0x5A written; equal bytes would hide the drop.
  const SpanSet spans{{0x2000, 2}, {0x2100, 3}, {0x2200, 1}};
  const ConsoleOutcome outcome =
      console.held([&](HeldRun& run) { return writeSpansVerified(run, spans, image); });
  EXPECT_EQ(outcome.result, ConsoleResult::VerifyMismatch);
  EXPECT_EQ(outcome.mismatchAddress, 0x80002100u);
  EXPECT_EQ(outcome.wrote, 0x5A);
  EXPECT_EQ(outcome.readBack, console.adapter->memory()[0x2100]);
}

TEST(SpanAccessTest, EachCommandOfAConversationHasItsTenAttempts) {
  struct Case {
    const char* fault;
    ConsoleResult result;
    StatusCode status;
    std::uint32_t blockAddress;
    std::uint64_t extraAttempts;
  };
  // Nine bad sums leave the tenth attempt to succeed, and the second command then still gets
  // through, eleven attempts in one conversation. This shows that attempts are counted per
  // command. Ten bad sums use up the first command's attempts, and the pass fails at its address.
  const Case cases[] = {
      {"read-sum:9", ConsoleResult::Ok, kStatusOk, 0, 9},
      {"read-sum:10", ConsoleResult::PassFailed, kStatusReadSumError, 0x80003000u, 0},
  };
  const SpanSet spans{{0x3000, 4}, {0x4000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    VirtualConsole console;
    console.setFault(c.fault);
    std::vector<std::uint8_t> image(kMemoryImageSize, 0xEE);
    const ConsoleOutcome outcome =
        console.held([&](HeldRun& run) { return readSpans(run, spans, image); });
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.status, c.status);
    if (c.result == ConsoleResult::PassFailed) {
      EXPECT_STREQ(outcome.pass, "read");
      EXPECT_EQ(outcome.blockAddress, c.blockAddress);
      EXPECT_EQ(image[0x3000], 0xEE);
      continue;
    }
    // A repeated attempt costs only its command again, 200 accesses plus 40 for four bytes; the
    // conversation isn't started anew.
    EXPECT_EQ(console.accesses,
              kPortSelection + conversationAccesses({4, 4}) + c.extraAttempts * (200 + 40));
    EXPECT_EQ(image[0x4003], console.adapter->memory()[0x4003]);
  }
}

// Stops once `after` conversations have begun; counts the passes it hears of.
class StopAfter : public ConsoleEvents {
 public:
  explicit StopAfter(std::uint32_t after) : after_(after) {}
  void passBegun(const char* pass, std::uint32_t conversations) override {
    passes.push_back(std::string(pass) + " " + std::to_string(conversations));
  }
  void conversationBegun() override { ++begun; }
  // Stays true once the limit is reached, so a caller that asks again later gets the same answer.
  bool stopRequested() override { return begun >= after_; }
  std::vector<std::string> passes;
  std::uint32_t begun = 0;

 private:
  std::uint32_t after_;
};

TEST(SpanAccessTest, AStopComesBetweenConversationsOfAReadButNeverInsideAWrite) {
  VirtualConsole console;
  std::vector<std::uint8_t> image(kMemoryImageSize, 0x11);
  const SpanSet bulk{{0, 5 * kBulkCommandLength}};
  StopAfter readStop(2);
  EXPECT_EQ(
      console.held([&](HeldRun& run) { return readSpans(run, bulk, image); }, readStop).result,
      ConsoleResult::Stopped);
  EXPECT_EQ(readStop.begun, 2u);
  EXPECT_EQ(console.adapter->completedBlockReads(), 2u);
  // The pass announces all five conversations before the first one begins, even though only two
  // are carried out.
  EXPECT_EQ(readStop.passes, std::vector<std::string>{"read 5"});

  StopAfter writeStop(1);
  EXPECT_TRUE(
      console.held([&](HeldRun& run) { return writeSpansVerified(run, bulk, image); }, writeStop)
          .ok());
  // The stop is wanted from the first conversation on, yet all five run, since a write cut short
  // would leave the console with a mix of old and new bytes. The read-back isn't announced as a
  // pass of its own because it shares the write's conversations.
  EXPECT_EQ(writeStop.begun, 5u);
  EXPECT_EQ(writeStop.passes, std::vector<std::string>{"write 5"});
  EXPECT_EQ(console.adapter->memory()[5 * kBulkCommandLength - 1], 0x11);
}

// Whole blocks carry neighbours that must not change, and the image holds 0x5A for those too. The
// blocks are therefore read first, so that the console's own bytes go back around the written
// ones.
TEST(SpanAccessTest, WholeBlocksMoveEveryBlockAsTodayAndStillVerifyOnlyTheWrittenBytes) {
  VirtualConsole console;
  console.session.setWholeBlocks(true);
  std::vector<std::uint8_t> image(kMemoryImageSize, 0x5A);
  std::vector<std::uint8_t> before(console.adapter->memory(),
                                   console.adapter->memory() + kMemoryImageSize);
  // One byte in block 0x12, and three bytes over the edge of blocks 0x20 and 0x21.
  const SpanSet spans{{0x1234, 1}, {0x20FF, 3}};
  ASSERT_TRUE(
      console.held([&](HeldRun& run) { return writeSpansVerified(run, spans, image); }).ok());
  // Three blocks read first, written, read back: one block to a conversation.
  EXPECT_EQ(console.accesses, kPortSelection + 9 * conversationAccesses({256}));
  for (std::uint32_t offset = 0x1000; offset < 0x3000; ++offset) {
    const std::uint8_t expected = spans.contains(offset) ? 0x5A : before[offset];
    if (console.adapter->memory()[offset] != expected) {
      ADD_FAILURE() << "console byte " << offset;
      break;
    }
  }
  std::vector<std::uint8_t> read(kMemoryImageSize, 0xEE);
  ASSERT_TRUE(console.held([&](HeldRun& run) { return readSpans(run, {{0x1234, 1}}, read); }).ok());
  EXPECT_EQ(console.accesses, kPortSelection + conversationAccesses({256}));
  EXPECT_EQ(read[0x1234], 0x5A);
  // All 256 bytes of the block travelled, but the byte beside the span keeps its filler: the mode
  // changes what is moved, not what the caller receives.
  EXPECT_EQ(read[0x1235], 0xEE);
}

}  // namespace
