// What each memory tool costs on the wire, counted in --trace lines and compared with the
// wire's formula: in commands sized to the bytes needed, and with --whole-blocks in 256-byte
// block conversations as CODE SET holds them.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/wire_cost.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kBlock = kBlockConversationAccesses;

// One command with --trace in a folder of its own; the trace's lines.
class WireFigures {
 public:
  WireFigures() {
    std::string memory(kMemoryImageSize, '\0');
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<char>(i * 13 + 1);
    writeFile(file("ram"), memory);
    writeFile(file("data"), std::string(0x1FE, '\x5A'));
    writeFile(file("codes.cod"), "801F1234,0001\r\n801F1300,0002\r\n80100000,0003\r\n");
    writeFile(file("three.watch"), "801F1234 8 Lives\n801F2000 16 Timer\n80100100 32 Score\n");
    writeFile(file("lost.watch"), "801F1234 8 Lives = 9\n");
  }
  std::string file(const std::string& name) const { return dir_.file(name); }

  std::uint64_t traced(const std::vector<std::string>& command, bool wholeBlocks) const {
    std::vector<std::string> arguments = {"--sim", file("ram"), "--trace", file("trace")};
    if (wholeBlocks) arguments.push_back("--whole-blocks");
    arguments.insert(arguments.end(), command.begin(), command.end());
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return countOf(readFile(file("trace")), "\n");
  }

  // One period of watch --list (the next is an hour away; SIGINT ends the wait).
  std::uint64_t tracedPeriod(const std::string& list, std::size_t entries, bool wholeBlocks) const {
    std::vector<std::string> arguments = {"--sim", file("ram"), "--trace", file("trace")};
    if (wholeBlocks) arguments.push_back("--whole-blocks");
    for (const char* word : {"watch", "--every", "3600", "--list"}) arguments.push_back(word);
    arguments.push_back(file(list));
    const pid_t child = startCli(arguments, file("out"), file("err"));
    const bool shown =
        waitUntil([&] { return countOf(readFile(file("out")), "\n") >= entries; }, 120s);
    kill(child, SIGINT);
    EXPECT_EQ(waitForExit(child, 20s).value_or(-1), 0) << readFile(file("err"));
    EXPECT_TRUE(shown) << readFile(file("err"));
    return countOf(readFile(file("trace")), "\n");
  }

 private:
  TempDir dir_;
};

TEST(CliWireFigures, EachToolCostsTheFormulaInSpansAndInWholeBlocks) {
  const struct {
    const char* what;
    std::vector<std::string> command;
    std::uint64_t spans;
    std::uint64_t wholeBlocks;
  } cases[] = {
      {"peek, 1 byte", {"peek", "801F1234", "--size", "8"}, conversationAccesses({1}), kBlock},
      // Spans: no read before the write, and the read-back in the write's conversation; whole
      // blocks: the block read, written, read back.
      {"poke, 2 bytes with read-back",
       {"poke", "801F1236", "0xA55A", "--size", "16"},
       conversationAccesses({2, 2}),
       3 * kBlock},
      // 0x1FE bytes from 801F1281: blocks 801F1200 and 801F1400 covered in part.
      {"upload with unaligned ends",
       {"upload", "801F1281", "data"},
       conversationAccesses({0x1FE, 0x1FE}),
       (2 + 3 + 3) * kBlock},
      {"dump of 10000 bytes",
       {"dump", "801F0010", "2710", "out"},
       2 * conversationAccesses({4096}) + conversationAccesses({1808}),
       40 * kBlock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool wholeBlocks : {false, true}) {
      SCOPED_TRACE(wholeBlocks ? "--whole-blocks" : "spans");
      WireFigures figures;
      std::vector<std::string> command = c.command;
      for (std::string& word : command) {
        if (word == "data" || word == "out") word = figures.file(word);
      }
      EXPECT_EQ(figures.traced(command, wholeBlocks),
                kPortSelectionAccesses + (wholeBlocks ? c.wholeBlocks : c.spans));
    }
  }
}

TEST(CliWireFigures, RestoreWritesTheBackupsBlocksAsSpans) {
  // The backup holds blocks 801F1200, 801F1300 (one command of 512 bytes) and 80100000.
  for (const bool wholeBlocks : {false, true}) {
    SCOPED_TRACE(wholeBlocks ? "--whole-blocks" : "spans");
    WireFigures figures;
    ASSERT_EQ(runCli({"--sim", figures.file("ram"), "set", figures.file("codes.cod"), "--backup",
                      figures.file("backup")})
                  .exitStatus,
              0);
    const std::uint64_t expected =
        wholeBlocks ? 6 * kBlock : conversationAccesses({256, 512, 256, 512});
    EXPECT_EQ(figures.traced({"restore", figures.file("backup")}, wholeBlocks),
              kPortSelectionAccesses + expected);
  }
}

TEST(CliWireFigures, AWatchPeriodCostsTheFormulaInSpansAndInWholeBlocks) {
  const struct {
    const char* what;
    const char* list;
    std::size_t entries;
    std::uint64_t spans;
    std::uint64_t wholeBlocks;
  } cases[] = {
      {"watch list, 3 entries in 3 blocks", "three.watch", 3, conversationAccesses({4, 1, 2}),
       3 * kBlock},
      // The game's 0 at 801F1234 is put back to 9: read, write and read back.
      {"freeze, value does not hold", "lost.watch", 1,
       conversationAccesses({1}) + conversationAccesses({1, 1}), 3 * kBlock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool wholeBlocks : {false, true}) {
      SCOPED_TRACE(wholeBlocks ? "--whole-blocks" : "spans");
      WireFigures figures;
      EXPECT_EQ(figures.tracedPeriod(c.list, c.entries, wholeBlocks),
                kPortSelectionAccesses + (wholeBlocks ? c.wholeBlocks : c.spans));
      if (std::string(c.list) == "lost.watch") {
        // The value holds now: the next period reads it and writes nothing.
        EXPECT_EQ(figures.tracedPeriod(c.list, c.entries, wholeBlocks),
                  kPortSelectionAccesses + (wholeBlocks ? kBlock : conversationAccesses({1})));
      }
    }
  }
}

// A freeze beside a running game, as a user runs it: watch --list every 0.05 s with the game
// counting every conversation and taking a life at each (from ZEKUCODE_SIM_GAME). Every period
// puts the lives back; the counter, shown at each period, never goes back, and ends at the
// game's ticks, the watch's and the peek's that reads it.
TEST(CliSimGame, AFreezeBesideAGameLosesNoIncrementAndNeverFailsItsReadBack) {
  TempDir dir;
  writeFile(dir.file("ram"), std::string(kMemoryImageSize, '\0'));
  writeFile(dir.file("freeze.watch"), "801F1234 8 Lives = 9\n801F1280 32 Counter\n");
  ChildSetup game;
  game.environment = {"ZEKUCODE_SIM_GAME=counter:801F1280,lives:801F1234:1"};
  const pid_t child = startCli({"--sim", dir.file("ram"), "-v", "watch", "--every", "0.05",
                                "--list", dir.file("freeze.watch")},
                               dir.file("out"), dir.file("err"), game);
  const bool shown =
      waitUntil([&] { return countOf(readFile(dir.file("out")), "Counter") >= 10; }, 120s);
  kill(child, SIGINT);
  ASSERT_EQ(waitForExit(child, 20s).value_or(-1), 0) << readFile(dir.file("err"));
  ASSERT_TRUE(shown);
  const std::string err = readFile(dir.file("err"));
  EXPECT_EQ(err.find("verify failed"), std::string::npos) << err;
  const std::string out = readFile(dir.file("out"));
  std::vector<unsigned long> seen;
  for (std::size_t at = out.find("801F1280"); at != std::string::npos;
       at = out.find("801F1280", at + 1)) {
    seen.push_back(std::stoul(out.substr(at + 8)));
  }
  ASSERT_GE(seen.size(), 10u);
  // A period is two conversations: the read, then the lives written and read back.
  for (std::size_t n = 0; n < seen.size(); ++n) EXPECT_EQ(seen[n], 2 * n + 1) << "period " << n;
  const std::size_t ticksAt = err.find(" game ticks");
  ASSERT_NE(ticksAt, std::string::npos) << err;
  const unsigned long watchTicks = std::stoul(err.substr(err.rfind(", ", ticksAt) + 2));

  const CliRun peek = runCli({"--sim", dir.file("ram"), "--sim-game", "counter:801F1280", "peek",
                              "801F1280", "--size", "32"});
  ASSERT_EQ(peek.exitStatus, 0) << peek.err;
  EXPECT_EQ(std::stoul(peek.out), watchTicks + 1) << peek.out;
}

}  // namespace
