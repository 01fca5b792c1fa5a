// zekucode-cli set --exact on the virtual adapter: the bytes it moves, counted in the trace
// against CODE SET's whole blocks; the dry run, the verify, and repeated runs that put back
// nothing the codes already hold.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/wire_cost.h"

namespace {

using namespace std::chrono_literals;
using Memory = std::string;

constexpr auto kLongWait = 120s;

constexpr std::uint64_t kPortSelection = kPortSelectionAccesses;

// Ten plain codes, five words and five bytes, each in a block of its own.
std::string tenPlainCodesInTenBlocks() {
  std::string codes;
  for (int block = 0; block < 10; ++block) {
    char line[32];
    std::snprintf(line, sizeof line, "%s1F%02X%02X,%04X\r\n", block % 2 == 0 ? "80" : "30",
                  0x10 + block, 0x20 + block * 2, 0x1100 + block);
    codes += line;
  }
  return codes;
}

// The row: CODE SET reads and writes ten whole blocks, ten conversations each way; the
// byte-exact run reads nothing and writes the 15 bytes, all ten commands in one conversation.
// Both leave the same memory.
TEST(CliExactSet, TenPlainCodesInTenBlocksAreWrittenAloneWithoutARead) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::uint64_t accesses;
  } cases[] = {
      {"whole blocks", {}, kPortSelection + 20 * kBlockConversationAccesses},
      {"byte-exact",
       {"--exact"},
       kPortSelection + conversationAccesses({2, 1, 2, 1, 2, 1, 2, 1, 2, 1})},
  };
  Memory left[2];
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    TempDir dir;
    Memory memory(kMemoryImageSize, '\x5A');
    writeFile(dir.file("ram"), memory);
    writeFile(dir.file("codes.cod"), tenPlainCodesInTenBlocks());
    std::vector<std::string> arguments = {
        "--sim", dir.file("ram"), "--trace", dir.file("trace"), "set", dir.file("codes.cod")};
    arguments.insert(arguments.end(), cases[i].options.begin(), cases[i].options.end());
    const CliRun run = runCli(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(countOf(readFile(dir.file("trace")), "\n"), cases[i].accesses);
    left[i] = readFile(dir.file("ram"));
  }
  EXPECT_TRUE(left[0] == left[1]) << "byte-exact left other memory than CODE SET";
}

// -n with --exact: the bytes it would write, as read where the codes look at them ("--" where
// they do not), on stdout; the read of only those bytes on the wire; nothing written.
TEST(CliExactSet, DryRunShowsTheBytesItWouldWriteAndWritesNothing) {
  TempDir dir;
  Memory memory(kMemoryImageSize, '\0');
  memory[0x1F1300] = '\x05';
  memory[0x1F1301] = '\x80';
  writeFile(dir.file("ram"), memory);
  writeFile(dir.file("codes.cod"),
            "E01F1300,0005 if 05\r\n321F1301,0080 holds already\r\n321F1300,0010\r\n"
            "801F1236,ABCD\r\n");
  const CliRun run = runCli({"--sim", dir.file("ram"), "--trace", dir.file("trace"), "set",
                             "--exact", "-n", dir.file("codes.cod")});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "3 bytes would be written\n"
            "  801F1236  -- -> CD\n"
            "  801F1237  -- -> AB\n"
            "  801F1300  05 -> 15\n");
  EXPECT_EQ(run.err, "zekucode-cli: set: dry run: 2 bytes read, nothing written\n");
  EXPECT_EQ(countOf(readFile(dir.file("trace")), "\n"), kPortSelection + conversationAccesses({2}));
  EXPECT_TRUE(readFile(dir.file("ram")) == memory) << "the dry run changed console memory";
}

TEST(CliExactSet, VerifyReadsBackTheWrittenBytesAndNamesTheFirstThatDidNotTake) {
  const struct {
    const char* fault;
    int status;
    const char* err;
    std::uint64_t accesses;
  } cases[] = {
      // Two bytes apart: two commands written, then the same two read back in that
      // conversation.
      {"none", 0, "zekucode-cli: set: 2 records, 0 bytes read, 2 bytes written and verified\n",
       kPortSelection + conversationAccesses({1, 1, 1, 1})},
      {"write-drop:2", 6, "zekucode-cli: set: verify failed at 801F1300: wrote 77, read back 00\n",
       kPortSelection + conversationAccesses({1, 1, 1, 1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir dir;
    writeFile(dir.file("codes.cod"), "301F1234,0011\r\n301F1300,0077\r\n");
    const CliRun run =
        runCli({"--sim", dir.file("ram"), "--sim-fault", c.fault, "--trace", dir.file("trace"),
                "-v", "set", "--exact", "--verify", dir.file("codes.cod")});
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(countOf(readFile(dir.file("trace")), "\n"), c.accesses);
  }
}

TEST(CliExactSet, RefusesABackupForItReadsNoBlocks) {
  TempDir dir;
  writeFile(dir.file("codes.cod"), "301F1234,0011\r\n");
  const CliRun run = runCli({"--sim", dir.file("ram"), "set", "--exact", dir.file("codes.cod"),
                             "--backup", dir.file("backup")});
  EXPECT_EQ(run.exitStatus, 64);
  EXPECT_NE(run.err.find("set: --exact reads no whole blocks, so there are none to keep"),
            std::string::npos)
      << run.err;
}

// set --exact --every: the first run sets the bit; the runs after it find it set and write
// nothing, so a byte the game changed meanwhile is never put back.
TEST(CliExactSet, RepeatedRunsWriteNothingOnceTheBitsHold) {
  TempDir dir;
  writeFile(dir.file("codes.cod"), "321F1280,0001\r\n");
  const pid_t child = startCli(
      {"--sim", dir.file("ram"), "-v", "set", "--exact", dir.file("codes.cod"), "--every", "0.05"},
      dir.file("out"), dir.file("err"));
  const bool thirdRun =
      waitUntil([&] { return readFile(dir.file("err")).find("set: run 3: ") != std::string::npos; },
                kLongWait);
  kill(child, SIGTERM);
  const auto status = waitForExit(child, 20s);
  ASSERT_TRUE(thirdRun) << readFile(dir.file("err"));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  const std::string err = readFile(dir.file("err"));
  EXPECT_NE(err.find("set: run 1: 1 record, 1 byte read, 1 byte written\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("set: run 3: 1 record, 1 byte read, 0 bytes written\n"), std::string::npos)
      << err;
  EXPECT_EQ(static_cast<std::uint8_t>(readFile(dir.file("ram"))[0x1F1280]), 0x01);
}

}  // namespace

// The number that `text` holds right before (or, with after, right after) its last `word`.
std::uint64_t numberBeside(const std::string& text, const std::string& word, bool after = false) {
  const std::size_t at = text.rfind(word);
  if (at == std::string::npos) return 0;
  std::size_t start = after ? at + word.size() : at;
  std::size_t end = start;
  if (after) {
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  } else {
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
  }
  return start == end ? 0 : std::stoull(text.substr(start, end - start));
}

// A game counts up at 801F1280 at every conversation, in the block the codes set, test and
// mask. set --exact --every never puts the counter back: it ends at the game's tick count.
// CODE SET in whole blocks writes back the counter it read one conversation earlier and loses
// a step at every run: the reason for --exact.
TEST(CliExactSet, RepeatedRunsBesideARunningGameLoseNoStepOfIt) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::uint64_t stepsLostARun;
  } cases[] = {
      {"byte-exact", {"--exact"}, 0},
      {"byte-exact, verified", {"--exact", "--verify"}, 0},
      {"whole blocks", {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("codes.cod"),
              "301F1234,0009 lives\r\n321F1290,0001\r\nE31F1280,0000 counter past 0\r\n"
              "801F1284,1234\r\n");
    std::vector<std::string> arguments = {
        "--sim", dir.file("ram"), "--sim-game",          "counter:801F1280",
        "-v",    "set",           dir.file("codes.cod"), "--every",
        "0.05"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const pid_t child = startCli(arguments, dir.file("out"), dir.file("err"));
    const bool fifthRun = waitUntil(
        [&] { return readFile(dir.file("err")).find("set: run 5: ") != std::string::npos; },
        kLongWait);
    kill(child, SIGTERM);
    const auto status = waitForExit(child, 20s);
    ASSERT_TRUE(fifthRun) << readFile(dir.file("err"));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << readFile(dir.file("err"));
    const std::string err = readFile(dir.file("err"));
    const std::uint64_t runs = numberBeside(err, "set: stopped by SIGTERM after run ", true);
    const std::uint64_t ticks = numberBeside(err, " game ticks");
    const Memory memory = readFile(dir.file("ram"));
    std::uint32_t counter = 0;
    for (int i = 3; i >= 0; --i) {
      counter =
          counter << 8 | static_cast<std::uint8_t>(memory[0x1F1280 + static_cast<unsigned>(i)]);
    }
    ASSERT_GE(runs, 5u) << err;
    ASSERT_GE(ticks, 2 * runs) << err;  // each run holds a read and a write conversation
    EXPECT_EQ(counter, ticks - c.stepsLostARun * runs) << err;
    EXPECT_EQ(static_cast<std::uint8_t>(memory[0x1F1234]), 0x09);
    EXPECT_EQ(static_cast<std::uint8_t>(memory[0x1F1290]), 0x01);
    EXPECT_EQ(memory.substr(0x1F1284, 2), "\x34\x12");
  }
}
