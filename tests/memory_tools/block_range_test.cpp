// Range reads and verified writes on the virtual adapter: which blocks travel, which bytes
// change, and a write that the adapter acknowledges but drops.
#include "memory_tools/block_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/adapter_sim/sim_fixture.h"

namespace {

// Drives readRange and writeRange against a simulated adapter and compares console memory, the
// memory image and the adapter's block counters with values worked out by hand. A failing pass
// reports its status through recordReport into the shared list, which the tests expect to stay
// empty or to hold exactly one entry. The tests that loop over a table call SetUp() again for each
// case, so that no case sees the memory, reports or fault of the one before.
std::vector<StatusCode> reports;
void recordReport(StatusCode code) {
  reports.push_back(code);
}

class BlockRange : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    reports.clear();
    appState.portBase = 0x378;
    fillConsoleMemory();
  }

  void setFault(const char* name) {
    SimFault fault;
    std::string error;
    // A name that does not parse fails the test, but ASSERT_TRUE leaves only this helper, and the
    // caller goes on.
    ASSERT_TRUE(parseSimFault(name, fault, error)) << error;
    adapter->setFault(fault);
  }

  const BlockPassRunner passes = plainBlockPasses(recordReport);
};

struct WriteCase {
  const char* what;
  std::uint32_t offset;
  std::uint32_t length;
  std::uint32_t blocksRead;  // before the write: only the blocks covered in part
  std::uint32_t blocksWritten;
};

TEST_F(BlockRange, WriteChangesExactlyTheRangeAndReadsOnlyPartialBlocks) {
  // Blocks are 256 bytes. Offset 0x1F1281 with length 0x1FE ends just before 0x1F147F, so it
  // touches the blocks at 0x1F1200, 0x1F1300 and 0x1F1400. The first and last are covered in part,
  // which gives 2 reads before the write and 3 blocks written.
  const WriteCase cases[] = {
      {"one byte at the start of a block", 0x1F1200, 1, 1, 1},
      {"one byte at the end of a block", 0x1F12FF, 1, 1, 1},
      {"a word across a block edge", 0x1F12FF, 2, 2, 2},
      {"unaligned start and end over three blocks", 0x1F1281, 0x1FE, 2, 3},
      {"unaligned start, aligned end", 0x1F1281, 0x17F, 1, 2},
      {"aligned start, unaligned end", 0x1F1200, 0x101, 1, 2},
      {"whole blocks only", 0x1F1200, 0x300, 0, 3},
      {"the last byte of memory", 0x1FFFFF, 1, 1, 1},
      {"the whole of memory", 0, static_cast<std::uint32_t>(kMemoryImageSize), 0, 8192},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::vector<std::uint8_t> expected = consoleMemory();
    std::vector<std::uint8_t> bytes(c.length);
    for (std::uint32_t i = 0; i < c.length; ++i) {
      // Taken from the old byte before the next line overwrites it. Adding i makes the value
      // depend on its position, so bytes written at a shifted offset would show.
      bytes[i] = static_cast<std::uint8_t>(~expected[c.offset + i] + i);
      expected[c.offset + i] = bytes[i];
    }
    // Whatever the image held before must not leak into the bytes around the range.
    std::memset(appState.memoryImage, 0xEE, sizeof appState.memoryImage);

    const WriteOutcome outcome = writeRange(passes, {c.offset, c.length}, bytes.data());
    EXPECT_EQ(outcome.status, kStatusOk);
    EXPECT_TRUE(outcome.matches);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(consoleMemory() == expected);
    // In the three-block case this is 2 + 3 = 5, because the read-back fetches whole blocks, also
    // those that were read before.
    EXPECT_EQ(adapter->completedBlockReads(), c.blocksRead + c.blocksWritten)
        << "the partial blocks before, every written block after";
    EXPECT_EQ(adapter->completedBlockWrites(), c.blocksWritten);
  }
}

TEST_F(BlockRange, ReadFillsTheImageWithTheCoveringBlocksOnly) {
  std::memset(appState.memoryImage, 0xEE, sizeof appState.memoryImage);
  ASSERT_EQ(readRange(passes, {0x1F12FF, 2}), kStatusOk);
  const std::vector<std::uint8_t> console = consoleMemory();
  // The window reaches one block to either side of the two covered ones, where the 0xEE filler
  // must survive.
  for (std::uint32_t offset = 0x1F1100; offset < 0x1F1500; ++offset) {
    const bool covered = offset >= 0x1F1200 && offset < 0x1F1400;
    EXPECT_EQ(appState.memoryImage[offset], covered ? console[offset] : 0xEE) << offset;
  }
  EXPECT_EQ(adapter->completedBlockReads(), 2u);
}

// The adapter acknowledges block N's write with the right sum but keeps the old bytes: only
// the read-back finds it, at the first byte that the write changed.
TEST_F(BlockRange, ReadBackFindsADroppedWrite) {
  // The first block differs only from the start of the range, 0x1F1281, as the bytes before it
  // were written back unchanged. The second and third blocks differ from their own first byte.
  const struct {
    const char* fault;
    std::uint32_t firstDifference;
  } cases[] = {
      {"write-drop:1", 0x1F1281},
      {"write-drop:2", 0x1F1300},
      {"write-drop:3", 0x1F1400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    SetUp();
    setFault(c.fault);
    const std::vector<std::uint8_t> before = consoleMemory();
    std::vector<std::uint8_t> bytes(0x1FE);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Plain inversion changes every byte, so the first difference is exactly the first changed
      // byte of the dropped block.
      bytes[i] = static_cast<std::uint8_t>(~before[0x1F1281 + i]);
    }
    const WriteOutcome outcome = writeRange(passes, {0x1F1281, 0x1FE}, bytes.data());
    EXPECT_EQ(outcome.status, kStatusOk);
    EXPECT_FALSE(outcome.matches);
    EXPECT_EQ(outcome.firstDifference, c.firstDifference);
    EXPECT_EQ(outcome.wrote, static_cast<std::uint8_t>(~before[c.firstDifference]));
    EXPECT_EQ(outcome.readBack, before[c.firstDifference]);
    EXPECT_TRUE(reports.empty()) << "no pass failed";
  }
}

TEST_F(BlockRange, AFailingPassStopsTheWriteWithItsStatus) {
  // The range decides which pass meets the fault. One byte needs its block read first, so that
  // read fails and nothing is written. A whole block skips that read, so a read fault strikes only
  // after the write.
  const struct {
    const char* fault;
    MemoryRange range;
    StatusCode status;
    bool written;
  } cases[] = {
      {"no-game", {0x1F1281, 1}, kStatusNoGameRunning, false},        // the partial block's read
      {"write-sum", {0x1F1200, 0x100}, kStatusWriteSumError, false},  // no read before it
      {"read-sum", {0x1F1200, 0x100}, kStatusReadSumError, true},     // the read-back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    SetUp();
    std::vector<std::uint8_t> expected = consoleMemory();
    const std::vector<std::uint8_t> bytes(c.range.length, 0x5A);
    if (c.written) std::memset(expected.data() + c.range.offset, 0x5A, c.range.length);
    setFault(c.fault);
    const WriteOutcome outcome = writeRange(passes, c.range, bytes.data());
    EXPECT_EQ(outcome.status, c.status);
    // Exactly one report: no further pass runs after the first failure.
    EXPECT_EQ(reports, std::vector<StatusCode>{c.status});
    EXPECT_TRUE(consoleMemory() == expected);
  }
}

}  // namespace
