// zekucode-cli watch --list on the virtual adapter: the bytes a period reads and writes, seen
// in the trace and counted against the wire's formula; frozen values put back and left alone when
// they hold; the rows shown; and lists that are refused before anything reaches the adapter.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/wire_cost.h"

namespace {

using namespace std::chrono_literals;
using Memory = std::string;

// Stores the low `bytes` bytes of `value` with the least significant byte first, so 0xFFFE over
// two bytes at 801F0200 becomes FE there and FF at 801F0201. The image is indexed by the distance
// from kConsoleMemoryBase and operator[] checks no bounds, so the whole value must lie inside the
// image.
void put(Memory& memory, std::uint32_t address, std::uint32_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) {
    memory[address - kConsoleMemoryBase + i] = static_cast<char>(value >> (8 * i));
  }
}

// A watch list and the console memory it is watched in, in a folder of their own.
class WatchList {
 public:
  WatchList(const std::string& list, const Memory& memory) {
    writeFile(file("game.watch"), list);
    writeFile(file("ram"), memory);
  }
  std::string file(const std::string& name) const { return dir_.file(name); }
  Memory memory() const { return readFile(file("ram")); }

  // One period of `watch --list` (the next is an hour away; SIGINT ends the wait), traced.
  struct Period {
    int status = -1;
    std::string out;
    std::string err;
    std::string trace;
  };
  // The run works on the folder's own memory file, so a second call starts from whatever the first
  // one left there. The caller passes the number of entries in its list because the wait counts
  // finished output rows.
  Period watchOnce(std::size_t entries) const {
    const pid_t child = startCli({"--sim", file("ram"), "--trace", file("trace"), "-v", "watch",
                                  "--list", file("game.watch"), "--every", "3600"},
                                 file("out"), file("err"));
    // The result is kept and checked only at the end, so that even after a timeout the child is
    // interrupted and waited for, and its stderr is there to explain the failure.
    const bool shown =
        waitUntil([&] { return countOf(readFile(file("out")), "\n") >= entries; }, 120s);
    kill(child, SIGINT);
    Period period;
    // A child still running after 20 seconds leaves -1 here, which no caller's check for status 0
    // accepts.
    period.status = waitForExit(child, 20s).value_or(-1);
    period.out = readFile(file("out"));
    period.err = readFile(file("err"));
    period.trace = readFile(file("trace"));
    EXPECT_TRUE(shown) << period.err;
    return period;
  }

 private:
  TempDir dir_;
};

// Turns the trace into one string of the hex digits offered on port 0x378, so a test can look for
// a whole command as a substring. EXPECT is used because ASSERT can only return from a void
// function; after a failed parse the search goes on with what was collected.
std::string nibblesOf(const std::string& trace) {
  std::vector<TraceAccess> accesses;
  EXPECT_TRUE(parseTrace(trace, accesses));
  return offeredNibbles(accesses, 0x378);
}

// Twenty entries 0x40 apart, of 8, 16 and 32 bits in turn.
std::string twentyEntries() {
  std::string list;
  for (unsigned i = 0; i < 20; ++i) {
    char line[64];
    // The shift cycles through 8, 16 and 32 bits, and steps of 0x40 keep every address aligned for
    // its size. Entry 4 becomes "801F1100 16 Entry 4".
    std::snprintf(line, sizeof line, "%08X %u Entry %u\n", 0x801F1000u + i * 0x40u, 8u << (i % 3),
                  i);
    list += line;
  }
  return list;
}

// The read commands expected for twentyEntries(), one per entry since the gaps are not bridged.
// Addresses and the size cycle must stay in step with that function: entry 2, 32 bits at 801F1080,
// gives "801F108000000004".
std::vector<std::string> twentyCommands() {
  std::vector<std::string> commands;
  for (unsigned i = 0; i < 20; ++i) {
    char command[32];
    std::snprintf(command, sizeof command, "%08X0000%04X", 0x801F1000u + i * 0x40u, 1u << (i % 3));
    commands.push_back(command);
  }
  return commands;
}

TEST(CliWatchList, APeriodReadsOnlyTheBytesOfItsEntries) {
  const struct {
    const char* what;
    std::string list;
    std::size_t entries;
    // Address, zero word and length of each read command, all in one conversation.
    std::vector<std::string> commands;
    // Leaves out kPortSelectionAccesses, which the comparison adds. The lengths follow the
    // commands: for the entries 11 bytes apart, 1 byte, the gap of 11 and 2 more bytes make one
    // read of 14, or 000E.
    std::uint64_t accesses;
  } cases[] = {
      {"five entries in four blocks",
       "801F1234 8 Lives\n801F0200 16 Timer\n801F12FC 32s Score\n80000000 8 First\n"
       "801FFFFF 8 Last\n",
       5,
       {"8000000000000001", "801F020000000002", "801F123400000001", "801F12FC00000004",
        "801FFFFF00000001"},
       conversationAccesses({1, 2, 1, 4, 1})},
      {"one entry", "801F1234 8 Lives\n", 1, {"801F123400000001"}, conversationAccesses({1})},
      {"two entries 11 bytes apart: one command over the gap",
       "801F1234 8 Lives\n801F1240 16 Hit points\n",
       2,
       {"801F12340000000E"},
       conversationAccesses({14})},
      {"twenty entries", twentyEntries(), 20, twentyCommands(),
       conversationAccesses({1, 2, 4, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1, 2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WatchList list(c.list, patternMemory());
    const WatchList::Period period = list.watchOnce(c.entries);
    EXPECT_EQ(period.status, 0) << period.err;
    EXPECT_EQ(countOf(period.out, "\n"), c.entries) << period.out;
    EXPECT_EQ(countOf(period.trace, "\n"), kPortSelectionAccesses + c.accesses);
    const std::string nibbles = nibblesOf(period.trace);
    // The total together with one match for each expected command rules out both a missing and an
    // additional read. The order of the commands is not checked.
    EXPECT_EQ(countOf(nibbles, "475401"), c.commands.size());
    EXPECT_EQ(countOf(nibbles, "475402"), 0u);
    EXPECT_EQ(countOf(nibbles, "475465"), 1u);
    for (const std::string& command : c.commands) {
      EXPECT_EQ(countOf(nibbles, "475401" + command), 1u) << command;
    }
    EXPECT_TRUE(list.memory() == patternMemory());
  }
}

TEST(CliWatchList, FrozenValuesAreWrittenOnlyWhereTheyDoNotHold) {
  // Lives pulled back to 2 by the game; hit points held already; the score watched only.
  const std::string text =
      "# the game's values\r\n"
      "801F1234 8 Lives = 9\r\n"
      "801F0200 16s Hit points = -2\r\n"
      "80100100 32 Score\r\n";
  Memory memory = patternMemory();
  put(memory, 0x801F1234, 2, 1);
  put(memory, 0x801F0200, 0xFFFE, 2);
  put(memory, 0x80100100, 123456, 4);
  // Copied after the three values are in place, so the expected image differs from the starting
  // one in the byte of lives alone.
  Memory held = memory;
  put(held, 0x801F1234, 9, 1);

  const WatchList list(text, memory);
  const WatchList::Period first = list.watchOnce(3);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(list.memory() == held);
  // The three entries' bytes read in one conversation; the byte of lives written and read
  // back in one more.
  const std::string nibbles = nibblesOf(first.trace);
  EXPECT_EQ(countOf(nibbles, "475402"), 1u);
  EXPECT_EQ(countOf(nibbles, "475402801F123400000001"), 1u);
  EXPECT_EQ(countOf(nibbles, "475401801F123400000001"), 2u);
  // Three reads for the entries and one for the read-back of lives, which is why the address of
  // lives is counted twice above.
  EXPECT_EQ(countOf(nibbles, "475401"), 4u);
  EXPECT_EQ(countOf(first.trace, "\n"), kPortSelectionAccesses + conversationAccesses({2, 1, 4}) +
                                            conversationAccesses({1, 1}));
  // The seven bytes are 1 + 2 + 4 for the entries; the byte read back after the write is not among
  // them.
  EXPECT_NE(first.err.find("watch: read 1: 7 bytes read, 1 written"), std::string::npos)
      << first.err;
  EXPECT_NE(first.out.find("Lives       801F1234           9 (0x09)        frozen, was 2\n"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("Hit points  801F0200          -2 (0xFFFE)      frozen\n"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("Score       80100100      123456 (0x0001E240)\n"), std::string::npos)
      << first.out;

  // Every frozen value holding: the period reads and writes nothing back.
  const WatchList::Period second = list.watchOnce(3);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(countOf(nibblesOf(second.trace), "475402"), 0u);
  EXPECT_EQ(countOf(second.trace, "\n"), kPortSelectionAccesses + conversationAccesses({2, 1, 4}));
  EXPECT_EQ(second.out.find("was"), std::string::npos) << second.out;
  EXPECT_TRUE(list.memory() == held);
}

TEST(CliWatchList, AFrozenValueThatDoesNotTakeIsAVerifyFailure) {
  // The adapter acknowledges the write but keeps the old byte: the read-back finds it.
  Memory memory = patternMemory();
  put(memory, 0x801F1234, 2, 1);
  const WatchList list("801F1234 8 Lives = 9\n", memory);
  // Started directly, since this run needs a fault option and has to wait for a message on stderr
  // instead of for rows.
  const pid_t child = startCli({"--sim", list.file("ram"), "--sim-fault", "write-drop:1", "watch",
                                "--list", list.file("game.watch"), "--every", "3600"},
                               list.file("out"), list.file("err"));
  const bool failed = waitUntil(
      [&] { return readFile(list.file("err")).find("verify failed") != std::string::npos; }, 120s);
  kill(child, SIGINT);
  const std::optional<int> status = waitForExit(child, 20s);
  const std::string err = readFile(list.file("err"));
  EXPECT_TRUE(failed) << err;
  // An empty optional compares unequal to 6, so a child that never exits fails here as well.
  EXPECT_EQ(status, 6) << err;
  EXPECT_NE(err.find("watch: verify failed at 801F1234: wrote 09, read back 02"), std::string::npos)
      << err;
}

TEST(CliWatchList, ABadListIsRefusedBeforeAnythingReachesTheAdapter) {
  const struct {
    const char* list;  // nullptr: no such file
    std::vector<std::string> extra;
    // 65 goes with a list whose content is refused, 66 with one that cannot be read and 64 with a
    // bad command line.
    int status;
    const char* message;
  } cases[] = {
      {"801F1234 8 Lives\r\n801F1236 12 Hit points\r\n",
       {},
       65,
       "game.watch:2: SIZE '12' is not 8, 16 or 32"},
      {"# only a comment\n\n", {}, 65, "holds no entry"},
      {"801F1235 16 Odd = 1\n", {}, 65, "game.watch:1: a 16-bit value needs"},
      {"801F1234 8 Lives = 300\n", {}, 65, "game.watch:1: VALUE '300' does not fit 8 bits"},
      {nullptr, {}, 66, "cannot read watch list"},
      {"801F1234 8 Lives\n", {"801F1234", "10"}, 64, "unexpected argument '801F1234'"},
      {"801F1234 8 Lives\n", {"--every", "0.01"}, 64, "--every: '0.01'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    const std::string path = dir.file("game.watch");
    // The path is passed to the command in either case; skipping the write is what makes the list
    // missing.
    if (c.list != nullptr) writeFile(path, c.list);
    std::vector<std::string> arguments = {"--sim", dir.file("ram"), "--trace", dir.file("trace"),
                                          "watch", "--list",        path};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("trace"))) << "the adapter was opened";
    // The test never creates this memory file itself, so finding it would mean the command had.
    EXPECT_FALSE(std::filesystem::exists(dir.file("ram"))) << "the adapter was opened";
  }
}

TEST(CliWatchList, OnATerminalEachPeriodIsDrawnOverTheLast) {
  Memory memory = patternMemory();
  put(memory, 0x801F1234, 2, 1);
  const WatchList list("801F1234 8 Lives = 9\n801F0200 16s Timer\n", memory);
  // The third view is drawn: two cursor moves up over the two rows, no time stamps.
  const std::string up = "\x1b[2A";
  const CliRun run = runCliOnTerminal(
      {"--sim", list.file("ram"), "watch", "--list", list.file("game.watch"), "--every", "0.05"}, 1,
      {}, std::nullopt, up + "\r\x1b[2KLives");
  EXPECT_EQ(run.exitStatus, 0);
  const std::size_t firstView = run.out.find("\r\x1b[2KLives  801F1234");
  // At offset 0 no cursor movement comes before the first view, which would otherwise overwrite
  // lines above it.
  ASSERT_EQ(firstView, 0u) << run.out;
  EXPECT_NE(run.out.find("frozen, was 2\r\n\r\x1b[2KTimer  801F0200"), std::string::npos)
      << run.out;
  // The redrawn row has lost "was 2", because the first period had already put 9 in memory.
  EXPECT_NE(run.out.find(up + "\r\x1b[2KLives  801F1234       9 (0x09)        frozen\r\n"),
            std::string::npos)
      << run.out;
  // Names, addresses, values and escape sequences here hold no colon, so a single one is enough to
  // betray a time.
  EXPECT_EQ(run.out.find(':'), std::string::npos) << "a time stamp on a terminal: " << run.out;
}

}  // namespace
