// A running game on the virtual console against the tools that write: its rules read from
// their text, its counter one up at each conversation, and what each way of writing does to
// it. Freeze and poke in spans never set the counter back and lose no increment; CODE SET
// and --whole-blocks, which put whole blocks back, lose one at each write.
#include "adapter_sim/sim_game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adapter_sim/virtual_adapter.h"
#include "console_access/code_set_run.h"
#include "console_access/memory_access.h"
#include "console_access/watch_period.h"

namespace {

constexpr std::uint32_t kCounter = 0x1F1280;  // in the block of the lives at 801F1234
constexpr std::uint32_t kLives = 0x1F1234;

TEST(SimGameTest, ReadsItsRulesAndRefusesWhatIsNoRule) {
  const struct {
    const char* text;
    bool good;
    std::size_t rules;
    std::uint32_t firstOffset;
    std::uint32_t firstEvery;
    const char* message;  // part of the error
  } cases[] = {
      {"", true, 0, 0, 0, ""},
      {"counter:801F1280", true, 1, 0x1F1280, 1, ""},
      {"lives:801F1234:4", true, 1, 0x1F1234, 4, ""},
      {"counter:801F1280,lives:801F1234", true, 2, 0x1F1280, 1, ""},
      {"counter:801FFFFC", true, 1, 0x1FFFFC, 1, ""},
      {"counter:801FFFFD", false, 0, 0, 0, "bad address in 'counter:801FFFFD'"},
      {"lives:7FFFFFFF", false, 0, 0, 0, "bad address"},
      {"lives:801F1234:0", false, 0, 0, 0, "bad count in 'lives:801F1234:0'"},
      {"counter:801F1280:2", false, 0, 0, 0, "'counter:801F1280:2' is not counter:ADDRESS"},
      {"score:801F1280", false, 0, 0, 0, "unknown part 'score:801F1280'"},
      {"counter:801F1280,", false, 0, 0, 0, "unknown part ''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SimGame game;
    std::string error;
    EXPECT_EQ(parseSimGame(c.text, game, error), c.good);
    if (!c.good) {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(game.rules.size(), c.rules);
    if (c.rules == 0) continue;
    EXPECT_EQ(game.rules[0].offset, c.firstOffset);
    EXPECT_EQ(game.rules[0].every, c.firstEvery);
  }
}

std::uint32_t counterIn(const std::uint8_t* memory) {
  std::uint32_t value = 0;
  std::memcpy(&value, memory + kCounter, 4);  // little-endian hosts only: the test's machines
  return value;
}

// A session on a virtual console that runs `game`, with 3 lives and the counter at 0.
struct GameConsole {
  explicit GameConsole(const char* gameText) {
    auto device = std::make_unique<VirtualAdapter>(0x378);
    adapter = device.get();
    adapter->memory()[kLives] = 3;
    SimGame game;
    std::string error;
    EXPECT_TRUE(parseSimGame(gameText, game, error)) << error;
    adapter->setGame(game);
    session.openOn(std::move(device), "378");
  }
  ConsoleOutcome held(const std::function<ConsoleOutcome(HeldRun&)>& body) {
    return session.runHeld(quietConsoleEvents(), body);
  }
  std::uint32_t counter() const { return counterIn(adapter->memory()); }
  ConsoleSession session;
  VirtualAdapter* adapter = nullptr;
};

TEST(SimGameTest, TheCounterCountsConversationsAndLivesFallEveryNth) {
  GameConsole console("counter:801F1280,lives:801F1234:3");
  std::vector<std::uint8_t> image(kMemoryImageSize, 0);
  for (int run = 0; run < 7; ++run) {
    ASSERT_TRUE(console
                    .held([&](HeldRun& held) {
                      return readSpans(held, {{kCounter, 4}, {0x100000, 1}}, image);
                    })
                    .ok());
    // The counter as this run's conversation saw it: its own tick included.
    EXPECT_EQ(counterIn(image.data()), static_cast<std::uint32_t>(run + 1));
  }
  EXPECT_EQ(console.adapter->gameTicks(), 7u);
  EXPECT_EQ(console.counter(), 7u);
  EXPECT_EQ(console.adapter->memory()[kLives], 3 - 7 / 3);
}

// The counter carries into its higher bytes and wraps at 32 bits, leaving the byte after it
// alone; a life lost below 0 wraps the byte.
TEST(SimGameTest, TheCounterCarriesAndWrapsAndLivesWrapBelowZero) {
  const struct {
    std::uint32_t before;
    std::uint32_t after;
  } cases[] = {{0x000000FF, 0x00000100}, {0x00FFFFFF, 0x01000000}, {0xFFFFFFFF, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    GameConsole console("counter:801F1280,lives:801F1234");
    std::memcpy(console.adapter->memory() + kCounter, &c.before, 4);
    console.adapter->memory()[kCounter + 4] = 0x5A;
    console.adapter->memory()[kLives] = 0;
    ASSERT_TRUE(console
                    .held([](HeldRun& held) {
                      std::vector<std::uint8_t> image(kMemoryImageSize, 0);
                      return readSpans(held, {{0x100000, 1}}, image);
                    })
                    .ok());
    EXPECT_EQ(console.counter(), c.after);
    EXPECT_EQ(console.adapter->memory()[kCounter + 4], 0x5A);
    EXPECT_EQ(console.adapter->memory()[kLives], 0xFF);
  }
}

// Each tool's writes, many times over: the counter must end at the game's ticks (nothing of
// the game set back) or, for the tools that put whole blocks back, one behind for each write.
TEST(SimGameTest, WritesInSpansLoseNoIncrementAndWholeBlocksLoseOneAWrite) {
  constexpr int kRuns = 40;
  const std::vector<WatchEntry> freezeList = [] {
    WatchListProblem problem;
    return *readWatchList("801F1234 8 Lives = 9\n801F1280 32 Counter\n", problem);
  }();
  const auto freezePeriod = [&](HeldRun& run, std::vector<std::uint8_t>& image, int& wrote) {
    WatchPeriod period;
    const ConsoleOutcome outcome = runWatchPeriod(run, freezeList, image, period);
    wrote += period.bytesWritten != 0 ? 1 : 0;
    return outcome;
  };
  const struct {
    const char* what;
    bool wholeBlocks;
    // One run's body; `wrote` counts the runs that wrote.
    std::function<ConsoleOutcome(HeldRun&, std::vector<std::uint8_t>&, int&)> body;
    bool losesIncrements;
    // In whole blocks the read-back is a conversation of its own, and the game may take a
    // life at its start: a true failure of the written byte, never of another.
    bool readBackMayMissLives = false;
  } cases[] = {
      {"freeze (watch list with a frozen entry)", false, freezePeriod, false},
      {"poke of the lives", false,
       [](HeldRun& run, std::vector<std::uint8_t>&, int& wrote) {
         const std::uint8_t nine = 9;
         ++wrote;
         return writeRangeVerified(run, {kLives, 1}, {&nine, 1});
       },
       false},
      {"freeze in whole blocks", true, freezePeriod, true, true},
      {"CODE SET", false,
       [](HeldRun& run, std::vector<std::uint8_t>&, int& wrote) {
         planCodeSet("301F1234,0009\r\n");
         ++wrote;
         return runPlannedCodeSet(run);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameConsole console("counter:801F1280,lives:801F1234:1");
    console.session.setWholeBlocks(c.wholeBlocks);
    std::vector<std::uint8_t> image(kMemoryImageSize, 0);
    int wrote = 0;
    std::uint32_t lastSeen = 0;
    for (int run = 0; run < kRuns; ++run) {
      const ConsoleOutcome outcome =
          console.held([&](HeldRun& held) { return c.body(held, image, wrote); });
      // A verify that looked beyond the bytes written would fail here: the counter moves
      // between the write and its read-back.
      const bool livesMissed = outcome.result == ConsoleResult::VerifyMismatch &&
                               outcome.mismatchAddress == kConsoleMemoryBase + kLives;
      ASSERT_TRUE(outcome.ok() || (c.readBackMayMissLives && livesMissed))
          << "run " << run << " failed at " << std::hex << outcome.mismatchAddress;
      if (!c.losesIncrements) {
        EXPECT_GT(console.counter(), lastSeen) << "the counter was set back in run " << run;
      }
      lastSeen = console.counter();
    }
    // The lives fall at every conversation and are put back at every run.
    EXPECT_EQ(wrote, kRuns);
    const std::uint64_t ticks = console.adapter->gameTicks();
    const std::uint64_t lost = c.losesIncrements ? static_cast<std::uint64_t>(wrote) : 0;
    EXPECT_EQ(console.counter(), ticks - lost) << ticks << " ticks";
  }
}

}  // namespace
