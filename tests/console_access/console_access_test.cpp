// The console layer on the virtual adapter: CODE SET of a text as the window's, a write that
// does not take, a stop taken between block conversations, failures named by pass and block,
// and the search steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adapter_sim/virtual_adapter.h"
#include "common/app_state.h"
#include "console_access/code_set_run.h"
#include "console_access/console_session.h"
#include "console_access/memory_access.h"
#include "console_access/search_steps.h"
#include "front_end/dialog_template.h"
#include "tests/console_access/virtual_console.h"
#include "tests/front_end/headless_host.h"

namespace {

TEST(ConsoleAccessTest, CodeSetOfATextIsTheWindowsCodeSetOnTheSameText) {
  struct Case {
    const char* text;
    std::uint32_t blocks;
  };
  const Case cases[] = {
      {"801F1234,1234 test1\r\n301F1233,0012 test2\r\n", 1},
      // a repeater over two blocks, a conditional, and a line that is no code
      {"50000A02,0100\r\n30010000,0055\r\nD0001000,????\r\n80001000,BEEF\r\nnot a code\r\n", 2},
      {"", 0},
  };
  for (const auto& [text, blocks] : cases) {
    SCOPED_TRACE(text);
    // The window: the code field typed, CODE SET clicked.
    std::vector<std::uint8_t> windowMemory;
    std::vector<std::uint8_t> windowTable;
    std::vector<std::uint8_t> windowMap;
    std::uint32_t windowReads = 0;
    std::uint32_t windowWrites = 0;
    {
      HeadlessHost host;
      VirtualAdapter adapter(0x378);
      fillPattern(adapter.memory());
      usePortDevice(&adapter);
      host.openDialog("");
      host.typeInto(kIdCodeField, text);
      ASSERT_TRUE(host.click(kIdCodeSet));
      usePortDevice(nullptr);
      EXPECT_TRUE(host.boxes.empty());
      windowMemory.assign(adapter.memory(), adapter.memory() + kMemoryImageSize);
      const auto* table = reinterpret_cast<const std::uint8_t*>(&appState.codeTable);
      windowTable.assign(table, table + sizeof appState.codeTable);
      windowMap.assign(appState.dirtyBlockMap, appState.dirtyBlockMap + kBlockCount);
      windowReads = adapter.completedBlockReads();
      windowWrites = adapter.completedBlockWrites();
    }
    std::memset(&appState, 0, sizeof appState);
    VirtualConsole console;
    const CodeSetPlan plan = planCodeSet(text);
    const ConsoleOutcome outcome =
        console.held([](HeldRun& run) { return runPlannedCodeSet(run); });
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(plan.records, appState.codeTable.count);
    EXPECT_EQ(plan.blocks, blocks);
    EXPECT_EQ(windowReads, blocks);
    const auto* table = reinterpret_cast<const std::uint8_t*>(&appState.codeTable);
    EXPECT_EQ(std::vector<std::uint8_t>(table, table + sizeof appState.codeTable), windowTable);
    EXPECT_EQ(
        std::vector<std::uint8_t>(appState.dirtyBlockMap, appState.dirtyBlockMap + kBlockCount),
        windowMap);
    EXPECT_EQ(console.adapter->completedBlockReads(), windowReads);
    EXPECT_EQ(console.adapter->completedBlockWrites(), windowWrites);
    EXPECT_TRUE(std::equal(windowMemory.begin(), windowMemory.end(), console.adapter->memory()));
  }
}

TEST(ConsoleAccessTest, TheBlocksHoldingRangesAreTheBlocksTheirBytesLieIn) {
  // One range across a block's end; none of them reaches block 0x12.
  const MemoryRange watched[] = {{0x1000, 4}, {0x10FF, 2}, {0x1F1234, 2}};
  const BlockSet blocks = blocksHolding(watched);
  EXPECT_EQ(blocks.count(), 3u);
  EXPECT_TRUE(blocks[0x10] && blocks[0x11] && blocks[0x1F12]);
}

TEST(ConsoleAccessTest, AWriteThatDoesNotTakeNamesItsFirstAddress) {
  VirtualConsole console;
  console.adapter->setFault(fault("write-drop:1"));  // the write is acknowledged only
  std::vector<std::uint8_t> bytes(0x300, 0x5A);
  const ConsoleOutcome outcome = console.held([&](HeldRun& run) {
    return writeRangeVerified(run, {0x2080, 0x300}, bytes);
  });
  ASSERT_EQ(outcome.result, ConsoleResult::VerifyMismatch);
  // One command from 80002080 on: nothing of the blocks around it is read or written.
  EXPECT_EQ(outcome.mismatchAddress, 0x80002080u);
  EXPECT_EQ(console.adapter->completedBlockReads(), 1u);
  EXPECT_EQ(outcome.wrote, 0x5A);
  EXPECT_NE(outcome.readBack, 0x5A);
}

// CODE SET with a verified write catches the block write that does not take, which the plain
// write (the window's) cannot; the dry run reads, tells the changes and writes nothing.
TEST(ConsoleAccessTest, CodeSetVerifiedAndDryRun) {
  // 801F1234 and 801F1300: two blocks.
  const char* codes = "801F1234,1234\r\n301F1300,0077\r\n";
  {
    VirtualConsole console;
    console.adapter->setFault(fault("write-drop:2"));
    planCodeSet(codes);
    EXPECT_TRUE(console.held([](HeldRun& run) { return runPlannedCodeSet(run); }).ok());
  }
  {
    VirtualConsole console;
    console.adapter->setFault(fault("write-drop:2"));
    planCodeSet(codes);
    const ConsoleOutcome outcome = console.held(
        [](HeldRun& run) { return runPlannedCodeSet(run, {}, CodeSetWrite::Verified); });
    ASSERT_EQ(outcome.result, ConsoleResult::VerifyMismatch);
    EXPECT_EQ(outcome.mismatchAddress, 0x801F1300u);
    EXPECT_EQ(outcome.wrote, 0x77);
  }
  VirtualConsole console;
  const std::vector<std::uint8_t> before(console.adapter->memory(),
                                         console.adapter->memory() + kMemoryImageSize);
  const std::uint32_t writesBefore = console.adapter->completedBlockWrites();
  planCodeSet(codes);
  std::vector<ByteChange> changes;
  ASSERT_TRUE(console.held([&](HeldRun& run) { return dryRunPlannedCodeSet(run, changes); }).ok());
  EXPECT_EQ(console.adapter->completedBlockWrites(), writesBefore) << "a dry run wrote";
  EXPECT_TRUE(std::equal(before.begin(), before.end(), console.adapter->memory()));
  // Each byte the codes set, as the pattern had it and as the codes leave it, where they differ.
  std::vector<ByteChange> expected;
  for (const auto& [offset, value] :
       {std::pair{0x1F1234u, 0x34}, {0x1F1235u, 0x12}, {0x1F1300u, 0x77}}) {
    if (before[offset] != value) {
      expected.push_back(
          {kConsoleMemoryBase + offset, before[offset], static_cast<std::uint8_t>(value)});
    }
  }
  ASSERT_EQ(changes.size(), expected.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].address, expected[i].address);
    EXPECT_EQ(changes[i].before, expected[i].before);
    EXPECT_EQ(changes[i].after, expected[i].after);
  }
}

TEST(ConsoleAccessTest, AFailedPassNamesThePassAndTheBlock) {
  struct Case {
    const char* fault;
    StatusCode status;
    const char* pass;
  };
  const Case cases[] = {
      {"read-sum", kStatusReadSumError, "read"},
      {"silent", kStatusNoResponse, "read"},
      {"no-game", kStatusNoGameRunning, "read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    VirtualConsole console;
    clearDirtyBlockMap();
    appState.dirtyBlockMap[0x20] = 1;
    appState.dirtyBlockMap[0x30] = 1;
    console.adapter->setFault(fault(c.fault));
    const ConsoleOutcome outcome =
        console.held([&](HeldRun& run) { return run.readMarkedBlocks(); });
    EXPECT_EQ(outcome.result, ConsoleResult::PassFailed);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_STREQ(outcome.pass, c.pass);
    EXPECT_EQ(outcome.blockAddress, 0x80002000u);
    EXPECT_EQ(outcome.portReason, "");
  }
}

// Stops once `after` conversations have begun.
class StopAfter : public ConsoleEvents {
 public:
  explicit StopAfter(std::uint32_t after) : after_(after) {}
  void conversationBegun() override { ++begun_; }
  bool stopRequested() override { return begun_ >= after_; }

 private:
  std::uint32_t after_;
  std::uint32_t begun_ = 0;
};

TEST(ConsoleAccessTest, AStopIsTakenBetweenBlockConversationsNeverInsideOne) {
  for (std::uint32_t after : {0u, 2u, 4u}) {
    SCOPED_TRACE(after);
    VirtualConsole console;
    StopAfter events(after);
    markRangeBlocks({0x4000, 5 * kBlockSize});
    const ConsoleOutcome outcome =
        console.session.runHeld(events, [](HeldRun& run) { return run.readMarkedBlocks(); });
    EXPECT_EQ(outcome.result, ConsoleResult::Stopped);
    EXPECT_EQ(console.adapter->completedBlockReads(), after);
    EXPECT_EQ(console.adapter->protocolErrors(), 0u);
  }
}

// A stop asked during CODE SET's write pass waits for its end: blocks half written would leave
// a value of the codes across two blocks half put.
TEST(ConsoleAccessTest, AWritePassOnceBegunIsNeverStopped) {
  for (std::uint32_t after : {1u, 3u}) {
    SCOPED_TRACE(after);
    VirtualConsole console;
    StopAfter events(after);
    markRangeBlocks({0x4000, 5 * kBlockSize});
    const ConsoleOutcome outcome = console.session.runHeld(events, [](HeldRun& run) {
      // As after CODE SET's read pass, which selects the port the write pass uses.
      run.selectPortOnce();
      return run.writeMarkedBlocks();
    });
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(console.adapter->completedBlockWrites(), 5u);
  }
}

TEST(ConsoleAccessTest, TheSearchStepsReadOnlyTheBytesOfTheCandidates) {
  VirtualConsole console;
  std::uint8_t* memory = console.adapter->memory();
  std::memset(memory + 0x10000, 0, 0x1000);
  memory[0x10010] = 5;
  memory[0x10E20] = 5;

  SearchSteps steps;
  ASSERT_TRUE(
      steps.start(console.session, quietConsoleEvents(), {1, false}, {0x10000, 0x1000}).ok());
  EXPECT_EQ(console.adapter->completedBlockReads(), 1u);  // one command of 4 KiB
  EXPECT_EQ(steps.lastBytesRead(), 0x1000u);
  EXPECT_EQ(steps.session().candidateCount(), 0x1000u);

  SearchStepResult result;
  ASSERT_TRUE(steps
                  .next(console.session, quietConsoleEvents(), {SearchTest::Equal, 5},
                        SearchBaseline::Previous, result)
                  .ok());
  EXPECT_EQ(result.candidatesLeft, 2u);
  EXPECT_EQ(console.adapter->completedBlockReads(), 2u);

  memory[0x10E20] = 6;
  ASSERT_TRUE(steps
                  .next(console.session, quietConsoleEvents(), {SearchTest::Unchanged, 0},
                        SearchBaseline::Previous, result)
                  .ok());
  EXPECT_EQ(result.candidatesLeft, 1u);
  // The two candidates' bytes, a command each.
  EXPECT_EQ(console.adapter->completedBlockReads(), 4u);
  EXPECT_EQ(steps.lastBytesRead(), 2u);

  ASSERT_TRUE(steps.undo());
  EXPECT_EQ(steps.session().candidateCount(), 2u);

  // A failed scan leaves the session as it was.
  console.adapter->setFault(fault("read-sum"));
  const ConsoleOutcome failed =
      steps.next(console.session, quietConsoleEvents(), {SearchTest::Equal, 6},
                 SearchBaseline::Previous, result);
  EXPECT_EQ(failed.result, ConsoleResult::PassFailed);
  EXPECT_EQ(steps.session().candidateCount(), 2u);
}

}  // namespace
