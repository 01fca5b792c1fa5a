// Watch periods on the virtual adapter through a console session: which blocks travel each
// way, the frozen values put back with read-back verify, a period where everything holds, a
// failed read, and a dropped write.
#include "console_access/watch_period.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapter_sim/virtual_adapter.h"

namespace {

// Runs single watch periods against a simulated console and checks both the reported result and
// the memory left behind. A test builds its entries from watch list text, puts starting values
// into console memory, and calls period, which hands entries and image to runWatchPeriod inside a
// held run. The adapter's block counters run on across periods, so tests compare them with values
// taken before. The image also lives on from one period to the next.
class WatchPeriodTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before the device moves into the session, which then holds it; tests
  // use it to look at memory and counters behind the session's back.
  WatchPeriodTest() {
    auto device = std::make_unique<VirtualAdapter>(0x378);
    adapter = device.get();
    for (std::size_t i = 0; i < kMemoryImageSize; ++i) {
      adapter->memory()[i] = static_cast<std::uint8_t>(i * 7 + i / kBlockSize);
    }
    session.openOn(std::move(device), "378");
  }

  // A list that doesn't parse fails the test but returns no entries, so the caller never reads an
  // empty optional.
  std::vector<WatchEntry> list(const char* text) {
    WatchListProblem problem;
    auto entries = readWatchList(text, problem);
    EXPECT_TRUE(entries) << problem.message;
    return entries.value_or(std::vector<WatchEntry>{});
  }

  // Stores the value low byte first, as the console does: 0xFFFE in two bytes becomes FE, then FF.
  // The address is a console address, so the base comes off to index the memory.
  void put(std::uint32_t address, std::uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) {
      adapter->memory()[address - kConsoleMemoryBase + i] =
          static_cast<std::uint8_t>(value >> 8 * i);
    }
  }

  std::vector<std::uint8_t> consoleMemory() const {
    return std::vector<std::uint8_t>(adapter->memory(), adapter->memory() + kMemoryImageSize);
  }

  void setFault(const char* name) {
    SimFault fault;
    std::string error;
    ASSERT_TRUE(parseSimFault(name, fault, error)) << error;
    adapter->setFault(fault);
  }

  ConsoleOutcome period(const std::vector<WatchEntry>& entries, WatchPeriod& result) {
    return session.runHeld(quietConsoleEvents(), [&](HeldRun& run) {
      return runWatchPeriod(run, entries, image, result);
    });
  }

  ConsoleSession session;
  VirtualAdapter* adapter = nullptr;
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kMemoryImageSize, 0);
};

TEST_F(WatchPeriodTest, ReadsTheEntriesBytesAndWritesOnlyWhereAFrozenValueDiffers) {
  // Lives and hit points share a block; the score has one of its own, watched only.
  const std::vector<WatchEntry> entries = list(
      "801F1234 8 Lives = 9\n"
      "801F1236 16s Hit points = -2\n"
      "80100100 32 Score\n"
      "801F1200 8 In the lives block\n");
  // The entries lie in blocks 0x1F12 and 0x1001. Counting only frozen entries leaves the first,
  // which lives and hit points share.
  EXPECT_EQ(watchedBlockCount(entries), 2u);
  EXPECT_EQ(watchedBlockCount(entries, true), 1u);
  put(0x801F1234, 2, 1);
  put(0x801F1236, 0xFFFE, 2);
  put(0x80100100, 123456, 4);
  std::vector<std::uint8_t> expected = consoleMemory();
  expected[0x1F1234] = 9;

  // The order matters: the first period changes lives from 2 to 9, and the second relies on
  // finding that 9 and writing nothing.
  const struct {
    const char* what;
    std::uint32_t livesWritten;  // one byte in one block, or none
    std::uint32_t livesRead;
  } periods[] = {
      {"lives pulled back by the game", 1, 2},
      {"every frozen value holding", 0, 9},
  };
  for (const auto& p : periods) {
    SCOPED_TRACE(p.what);
    const std::uint32_t readsBefore = adapter->completedBlockReads();
    const std::uint32_t writesBefore = adapter->completedBlockWrites();
    WatchPeriod result;
    EXPECT_TRUE(period(entries, result).ok());
    EXPECT_EQ(result.blocksRead, 2u);
    EXPECT_EQ(result.blocksWritten, p.livesWritten);
    // The entries' own sizes, 1 + 2 + 4 + 1. The byte between lives and hit points travels in
    // their shared command but isn't counted.
    EXPECT_EQ(result.bytesRead, 8u);
    EXPECT_EQ(result.bytesWritten, p.livesWritten);
    EXPECT_EQ(adapter->completedBlockReads() - readsBefore, 3 + p.livesWritten)
        << "three commands (lives and hit points, one byte apart, in one), then the written "
           "byte read back";
    EXPECT_EQ(adapter->completedBlockWrites() - writesBefore, p.livesWritten);
    // valuesRead holds what the console had before the write, values what it holds after. Hit
    // points frozen at -2 compare equal to 0xFFFE in 16 bits, so they cause no write.
    EXPECT_EQ(result.valuesRead,
              (std::vector<std::uint32_t>{p.livesRead, 0xFFFE, 123456, expected[0x1F1200]}));
    EXPECT_EQ(result.values, (std::vector<std::uint32_t>{9, 0xFFFE, 123456, expected[0x1F1200]}));
    EXPECT_TRUE(consoleMemory() == expected);
  }
}

TEST_F(WatchPeriodTest, AFailedReadWritesNothingAndADroppedWriteIsFound) {
  const std::vector<WatchEntry> entries = list("801F1234 8 Lives = 9\n");
  put(0x801F1234, 2, 1);
  setFault("no-game");
  WatchPeriod result;
  ConsoleOutcome outcome = period(entries, result);
  EXPECT_EQ(outcome.result, ConsoleResult::PassFailed);
  EXPECT_EQ(outcome.status, kStatusNoGameRunning);
  EXPECT_EQ(adapter->completedBlockWrites(), 0u);

  // Replaces the first fault, so this period's read succeeds in the same session. The write of 9
  // is then lost, and the read-back still finds the old 2.
  setFault("write-drop:1");
  outcome = period(entries, result);
  EXPECT_EQ(outcome.result, ConsoleResult::VerifyMismatch);
  EXPECT_EQ(outcome.mismatchAddress, 0x801F1234u);
  EXPECT_EQ(outcome.wrote, 9);
  EXPECT_EQ(outcome.readBack, 2);
}

}  // namespace
