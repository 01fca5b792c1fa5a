// The read and write passes against a protocol-speaking stand-in for the adapter: block order,
// the ten attempts, the exit status, and the one report made at the first failure.
#include "adapter_link/image_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/adapter_link/adapter_models.h"
#include "tests/adapter_link/link_fixture.h"

namespace {

using Block = ProtocolAdapter::BlockCommand;
constexpr int kRead = 0x01;
constexpr int kWrite = 0x02;
// Fills the PC's image before a pass, so that a block the pass left alone can be recognised.
constexpr std::uint8_t kUntouched = 0xEE;

// Notes how many port accesses had been made when the report came. If the total is still the same
// after the pass, the report was the last thing it did.
struct Report {
  StatusCode code;
  std::size_t accessesSoFar;
};
std::vector<Report> reports;
// recordReport is a free function and cannot see the fixture, so it reaches the port through this
// pointer. SetUp must set it before a pass can report.
const RecordingPort* reportedPort = nullptr;

void recordReport(StatusCode code) {
  reports.push_back({code, reportedPort->accesses().size()});
}

class ImageTransferTest : public LinkTest {
 protected:
  // appState and reports are globals that outlive a test, so they are put back to a known state
  // before each one.
  void SetUp() override {
    LinkTest::SetUp();
    appState.selectedPort = 0;
    appState.portBase = 0x10378;  // only the low 16 bits reach the link
    std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
    std::memset(appState.memoryImage, kUntouched, sizeof appState.memoryImage);
    reports.clear();
    reportedPort = &port;
    // Console memory: every byte tells its own address apart from its neighbours'.
    for (std::size_t i = 0; i < adapter.memory().size(); ++i) {
      // Keeps the low byte of the three address bytes XORed together: block 2 starts with 0x02 and
      // block 5 with 0x05. Within a block the upper two address bytes are fixed, so its 256 bytes
      // take each value once, and a block that was read can never look like one filled with
      // kUntouched.
      adapter.memory()[i] = static_cast<std::uint8_t>(i ^ (i >> 8) ^ (i >> 16));
    }
  }

  // Only adds marks. Those of an earlier call stay until SetUp clears the map.
  void mark(std::initializer_list<std::size_t> blocks) {
    for (std::size_t block : blocks) appState.dirtyBlockMap[block] = 1;
  }
  const std::uint8_t* imageBlock(std::size_t block) const {
    return appState.memoryImage + block * kBlockSize;
  }
  // Not const like imageBlock, because the adapter hands out its memory through a non-const
  // method.
  const std::uint8_t* consoleBlock(std::size_t block) {
    return adapter.memory().data() + block * kBlockSize;
  }
  bool imageBlockIs(std::size_t block, std::uint8_t value) const {
    return std::all_of(imageBlock(block), imageBlock(block) + kBlockSize,
                       [value](std::uint8_t byte) { return byte == value; });
  }
  // Selects the port the way the read pass of the same CODE SET would have.
  void selectLikeTheReadPass() {
    // The write pass selects no port of its own and relies on the selection the read pass left. A
    // test that starts with a write has to make that selection first, then drop its accesses from
    // the record.
    selectPort(appState.portBase);
    port.clearRecord();
  }
  // Looks at the fixture's own adapter only. Tests that build a fresh one check its errors
  // themselves.
  void expectCleanProtocol() {
    EXPECT_TRUE(adapter.protocolErrors().empty())
        << (adapter.protocolErrors().empty() ? "" : adapter.protocolErrors().front());
    expectRegisterDiscipline(port.accesses());
  }
  // The report came once, with the pass's result, and nothing touched the port after it.
  void expectReportedOnce(StatusCode code) {
    // Leaves this helper before reports[0] is touched when no report came. The calling test still
    // goes on.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, code);
    EXPECT_EQ(reports[0].accessesSoFar, port.accesses().size());
  }

  // Built after the base class's port, which it refers to, and destroyed before it.
  ProtocolAdapter adapter{port, kData};
};

// Even with nothing to transfer, the read pass claims the port and sets its control and data
// registers to 0x00. The write pass does not touch the port at all.
TEST_F(ImageTransferTest, NoDirtyBlockSelectsThePortAndTransfersNothing) {
  EXPECT_EQ(readDirtyBlocks(recordReport), kStatusOk);
  EXPECT_EQ(port.claims(), std::vector<std::uint16_t>{kData});
  EXPECT_EQ(port.accesses(),
            (std::vector<PortAccess>{portWrite(kControl, 0x00), portWrite(kData, 0x00)}));

  port.clearRecord();
  EXPECT_EQ(writeDirtyBlocks(recordReport), kStatusOk);
  EXPECT_TRUE(port.claims().empty());
  EXPECT_TRUE(port.accesses().empty());
  EXPECT_TRUE(reports.empty());
}

TEST_F(ImageTransferTest, LastBlockTravelsAtTheTopOfConsoleMemory) {
  // Blocks are 256 bytes, so block 8191 starts at 0x80000000 + 8191 * 0x100 = 0x801FFF00 and ends
  // with the 2 MiB.
  mark({8191});
  EXPECT_EQ(readDirtyBlocks(recordReport), kStatusOk);
  EXPECT_EQ(adapter.blockCommands(), (std::vector<Block>{{kRead, 0x801FFF00u, 256}}));
  EXPECT_EQ(std::memcmp(imageBlock(8191), consoleBlock(8191), kBlockSize), 0);
  EXPECT_TRUE(imageBlockIs(8190, kUntouched));

  std::memset(appState.memoryImage + 0x1FFF00, 0x42, kBlockSize);
  EXPECT_EQ(writeDirtyBlocks(recordReport), kStatusOk);
  EXPECT_EQ(lastOf(adapter.blockCommands()), (Block{kWrite, 0x801FFF00u, 256}));
  EXPECT_TRUE(std::all_of(consoleBlock(8191), consoleBlock(8191) + kBlockSize,
                          [](std::uint8_t byte) { return byte == 0x42; }));
  // One synchronisation and one exit for the block in each of the two passes.
  EXPECT_EQ(adapter.syncCount(), 2);
  EXPECT_EQ(adapter.exitCount(), 2);
  EXPECT_TRUE(reports.empty());
  expectCleanProtocol();
}

TEST_F(ImageTransferTest, BlocksTravelInAddressOrderOneConversationEach) {
  // Marked out of order on purpose: the pass follows the block numbers, not the order of marking.
  // The read leaves the marks set, and the write pass below works from the same three.
  mark({5, 2, 0});
  EXPECT_EQ(readDirtyBlocks(recordReport), kStatusOk);
  EXPECT_EQ(adapter.blockCommands(),
            (std::vector<Block>{
                {kRead, 0x80000000u, 256}, {kRead, 0x80000200u, 256}, {kRead, 0x80000500u, 256}}));
  EXPECT_EQ(adapter.syncCount(), 3);
  EXPECT_EQ(adapter.exitCount(), 3);
  for (std::size_t block : {0u, 2u, 5u}) {
    EXPECT_EQ(std::memcmp(imageBlock(block), consoleBlock(block), kBlockSize), 0) << block;
  }
  for (std::size_t block : {1u, 3u, 4u, 6u}) EXPECT_TRUE(imageBlockIs(block, kUntouched)) << block;

  // The write pass sends the image's blocks, and only those.
  std::memset(appState.memoryImage + 2 * kBlockSize, 0x11, kBlockSize);
  // A copy, since the write pass changes the adapter's memory in place.
  const std::vector<std::uint8_t> before = adapter.memory();
  EXPECT_EQ(writeDirtyBlocks(recordReport), kStatusOk);
  // The console now holds the image's block 2 and, everywhere else, what it held before.
  ASSERT_EQ(adapter.memory().size(), before.size());
  // Blocks 0 and 5 are written as well, but with the bytes just read from the console, so only
  // block 2 may differ from the copy.
  for (std::size_t block = 0; block < before.size() / kBlockSize; ++block) {
    const std::uint8_t* expected = block == 2 ? imageBlock(2) : before.data() + block * kBlockSize;
    EXPECT_EQ(std::memcmp(consoleBlock(block), expected, kBlockSize), 0) << block;
  }
  EXPECT_EQ(lastOf(adapter.blockCommands()), (Block{kWrite, 0x80000500u, 256}));
  expectCleanProtocol();
}

// A wrong sum repeats the block command without a new synchronisation or exit. That is why eleven
// commands go with only two of each, one per block.
TEST_F(ImageTransferTest, NineFailedAttemptsThenSuccessCompleteTheBlock) {
  for (const bool write : {false, true}) {
    ProtocolAdapter fresh(port, kData);
    mark({7, 9});
    if (write) {
      selectLikeTheReadPass();
      fresh.corruptWriteSums(9);
    } else {
      fresh.corruptReadSums(9);
    }
    const StatusCode result =
        write ? writeDirtyBlocks(recordReport) : readDirtyBlocks(recordReport);
    EXPECT_EQ(result, kStatusOk) << write;
    // Ten commands for block 7, one for block 9; every attempt opens its own command.
    ASSERT_EQ(fresh.blockCommands().size(), 11u) << write;
    // Index 9 is the tenth and last attempt at block 7, index 10 the only one at block 9.
    EXPECT_EQ(fresh.blockCommands()[9].address, 0x80000700u);
    EXPECT_EQ(fresh.blockCommands()[10].address, 0x80000900u);
    EXPECT_EQ(fresh.syncCount(), 2);
    EXPECT_EQ(fresh.exitCount(), 2);
    EXPECT_TRUE(fresh.protocolErrors().empty());
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(ImageTransferTest, TenFailedAttemptsEndThePassWithoutAnExit) {
  struct Row {
    bool write;
    StatusCode code;
  };
  for (const Row& row : {Row{false, kStatusReadSumError}, Row{true, kStatusWriteSumError}}) {
    ProtocolAdapter fresh(port, kData);
    // Both rows share the global list, and expectReportedOnce would otherwise count the first
    // row's report again in the second.
    reports.clear();
    // Block 4 is marked only to show that the pass ends at block 3 and does not move on to it.
    mark({3, 4});
    if (row.write) {
      selectLikeTheReadPass();
      fresh.corruptWriteSums(10);
    } else {
      fresh.corruptReadSums(10);
    }
    const StatusCode result =
        row.write ? writeDirtyBlocks(recordReport) : readDirtyBlocks(recordReport);
    EXPECT_EQ(result, row.code);
    expectReportedOnce(row.code);
    EXPECT_EQ(fresh.blockCommands().size(), 10u);
    EXPECT_EQ(lastOf(fresh.blockCommands()), (Block{row.write ? kWrite : kRead, 0x80000300u, 256}));
    EXPECT_EQ(fresh.exitCount(), 0);
    EXPECT_EQ(fresh.syncCount(), 1);  // block 4 is never started
  }
}

// Only the value 1 is treated as a failure. Any other status in the table completes the block,
// 0x80 and 255 included, while a status byte that never arrives is an error of its own.
TEST_F(ImageTransferTest, ExitStatusOneMeansNoGameAndOthersCompleteTheBlock) {
  struct Row {
    int exitStatus;  // -1: the status byte gets no answer
    StatusCode code;
  };
  const Row rows[] = {{0, kStatusOk},
                      {2, kStatusOk},
                      {0x80, kStatusOk},
                      {255, kStatusOk},
                      {1, kStatusNoGameRunning},
                      {-1, kStatusExitModeError}};
  for (const Row& row : rows) {
    for (const bool write : {false, true}) {
      ProtocolAdapter fresh(port, kData);
      reports.clear();
      mark({1, 6});
      // The -1 in the table is not a status the adapter could send, so it is turned into silence
      // here.
      if (row.exitStatus < 0) {
        fresh.silenceExitStatus();
      } else {
        fresh.setExitStatus(row.exitStatus);
      }
      if (write) selectLikeTheReadPass();
      const StatusCode result =
          write ? writeDirtyBlocks(recordReport) : readDirtyBlocks(recordReport);
      EXPECT_EQ(result, row.code) << row.exitStatus << " write " << write;
      if (row.code == kStatusOk) {
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(fresh.blockCommands().size(), 2u);
      } else {
        expectReportedOnce(row.code);
        // The first block's exit ends the pass: block 6 is never started.
        EXPECT_EQ(fresh.blockCommands().size(), 1u);
        EXPECT_EQ(fresh.syncCount(), 1);
      }
    }
  }
}

TEST_F(ImageTransferTest, LostSynchronisationBeforeTheThirdBlockStopsThere) {
  mark({10, 20, 30, 40});
  // The adapter answers blocks 10 and 20 in full, up to their exits, and then falls silent, so
  // block 30 fails at its first probe and in all that follows.
  adapter.goSilentAfterExits(2);
  EXPECT_EQ(readDirtyBlocks(recordReport), kStatusNoResponse);
  expectReportedOnce(kStatusNoResponse);
  EXPECT_EQ(adapter.blockCommands(),
            (std::vector<Block>{{kRead, 0x80000A00u, 256}, {kRead, 0x80001400u, 256}}));
  EXPECT_EQ(std::memcmp(imageBlock(20), consoleBlock(20), kBlockSize), 0);
  EXPECT_TRUE(imageBlockIs(30, kUntouched));
  EXPECT_TRUE(imageBlockIs(40, kUntouched));
  // The third block got the whole synchronisation and nothing after it.
  EXPECT_EQ(lastOf(waitsAfterOffers(port.accesses())), 8192);
}

TEST_F(ImageTransferTest, WithoutAPortTheReadPassFailsUntouched) {
  // The low 16 bits are 0, which selects no port.
  appState.portBase = 0x10000;
  mark({0});
  EXPECT_EQ(readDirtyBlocks(recordReport), kStatusNoResponse);
  expectReportedOnce(kStatusNoResponse);
  EXPECT_TRUE(port.claims().empty());
  EXPECT_TRUE(port.accesses().empty());

  reports.clear();
  // The read pass has left no port selected, and the write pass meets the same state without
  // selecting again.
  EXPECT_EQ(writeDirtyBlocks(recordReport), kStatusNoResponse);
  expectReportedOnce(kStatusNoResponse);
  EXPECT_TRUE(port.accesses().empty());
}

TEST_F(ImageTransferTest, APassWithoutAReportOperationStillReturnsItsCode) {
  mark({0});
  // Zero exits silences the adapter from the start, so the pass fails in its first synchronisation
  // and has a failure to report but nobody to tell.
  adapter.goSilentAfterExits(0);
  EXPECT_EQ(readDirtyBlocks(nullptr), kStatusNoResponse);
}

TEST_F(ImageTransferTest, ASlowAdapterIsStillReadAndWrittenExactly) {
  // 40 and 25 extra status reads are far below the shortest wait of 8192, so the exchanges are
  // slow but none times out.
  adapter.setLatency(40, 25);
  mark({100, 8000});
  EXPECT_EQ(readDirtyBlocks(recordReport), kStatusOk);
  EXPECT_EQ(std::memcmp(imageBlock(100), consoleBlock(100), kBlockSize), 0);
  EXPECT_EQ(std::memcmp(imageBlock(8000), consoleBlock(8000), kBlockSize), 0);
  // Inverts every byte of the block just read. Without a change the comparison after the write
  // would hold even if nothing had been sent.
  for (std::size_t i = 0; i < kBlockSize; ++i) appState.memoryImage[100 * kBlockSize + i] ^= 0xFF;
  EXPECT_EQ(writeDirtyBlocks(recordReport), kStatusOk);
  EXPECT_EQ(std::memcmp(imageBlock(100), consoleBlock(100), kBlockSize), 0);
  EXPECT_TRUE(reports.empty());
  expectCleanProtocol();
}

}  // namespace
