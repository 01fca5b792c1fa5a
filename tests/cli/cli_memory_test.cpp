// zekucode-cli peek, poke, upload, set --backup, restore and watch on the virtual adapter:
// the bytes they change, the bytes they must leave, and their failures.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

namespace {

using namespace std::chrono_literals;
using Memory = std::string;

// This bounds how long a test waits for a child's output. The wait's result is asserted only after
// the child has been signalled and collected, so a timeout leaves no process running.
constexpr auto kLongWait = 120s;

// The offset counts from the start of the image, not from the console's address, and must lie
// inside it. The cast matters where char is signed: a byte A5 would otherwise widen to a negative
// number and spoil the shifts in valueAt and the hex in messages.
std::uint8_t byteAt(const Memory& memory, std::uint32_t offset) {
  return static_cast<std::uint8_t>(memory[offset]);
}

// The first offset where two images differ, for a message that can be read.
std::string firstDifference(const Memory& expected, const Memory& actual) {
  // Sizes are compared first because the loop below indexes both images by the length of the
  // expected one.
  if (expected.size() != actual.size()) {
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
  }
  for (std::size_t offset = 0; offset < expected.size(); ++offset) {
    if (expected[offset] != actual[offset]) {
      char text[64];
      // The message gives the image offset, so 1F1236 here is console address 801F1236.
      std::snprintf(text, sizeof text, "first difference at %06zX: expected %02X, got %02X", offset,
                    byteAt(expected, static_cast<std::uint32_t>(offset)),
                    byteAt(actual, static_cast<std::uint32_t>(offset)));
      return text;
    }
  }
  return "no difference";
}

// Eight upper-case digits without 0x, the form in which addresses go on the command line and come
// back in the output.
std::string hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

std::string hex2(std::uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
  return text;
}

// The little-endian value of `bytes` bytes at an offset.
std::uint32_t valueAt(const Memory& memory, std::uint32_t offset, std::uint32_t bytes) {
  std::uint32_t value = 0;
  // Goes from the highest byte down, so bytes 34 12 give 0x12 and then 0x1234. The test comes
  // before the decrement, which lets the unsigned index reach 0 and stop; zero bytes give 0.
  for (std::uint32_t i = bytes; i-- > 0;) value = value << 8 | byteAt(memory, offset + i);
  return value;
}

// Each test gets its own directory and a memory image filled with the pattern. The command runs as
// a separate process, so the image file carries the console's state from one run to the next, and
// `before` is the reference that results are compared with.
class CliMemory : public ::testing::Test {
 protected:
  // Tests that loop over cases and change memory write `before` again at the start of each case,
  // since this runs once per test and not once per case.
  void SetUp() override {
    before = patternMemory();
    writeFile(ram(), before);
  }
  std::string ram() const { return dir.file("ram"); }
  // Reads the file afresh at every call, because another process changes it between calls.
  Memory memory() const { return readFile(ram()); }

  TempDir dir;
  Memory before;
};

// The addresses sit on both sides of the block boundary at 801F1300 and at both ends of memory. A
// 32-bit value at 801F12FC, for example, ends on the last byte of its block.
TEST_F(CliMemory, PeekAndPokeAtBlockEdgesInEverySize) {
  const struct {
    std::uint32_t address;
    int bits;
    std::uint32_t value;
  } cases[] = {
      {0x80000000, 8, 0xA5},        {0x801F12FF, 8, 0x5A},        {0x801F1300, 8, 0x00},
      {0x801FFFFF, 8, 0xFF},        {0x801F12FE, 16, 0xBEEF},     {0x801F1300, 16, 0x0102},
      {0x801FFFFE, 16, 0xFFFF},     {0x80000000, 32, 0x12345678}, {0x801F12FC, 32, 0xCAFEF00D},
      {0x801F1300, 32, 0x00000000}, {0x801FFFFC, 32, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    const std::string address = hex8(c.address);
    const std::string size = std::to_string(c.bits);
    SCOPED_TRACE(address + " --size " + size);
    writeFile(ram(), before);
    const std::uint32_t offset = c.address - kConsoleMemoryBase;
    const std::uint32_t bytes = static_cast<std::uint32_t>(c.bits) / 8;
    // Used for the expected peek line and again for the poke argument. The lambda returns its own
    // string, so a later write here does not alter a line already built.
    char shown[32];
    // "165 (0xA5)": the value in decimal, then in hex of the size.
    const auto peeked = [&](std::uint32_t value) {
      // The hex width follows the size, two digits a byte: 0x0102 in 16 bits is shown as "258
      // (0x0102)", with its leading zero.
      std::snprintf(shown, sizeof shown, "%u (0x%0*X)\n", static_cast<unsigned>(value),
                    static_cast<int>(bytes * 2), static_cast<unsigned>(value));
      return std::string(shown);
    };

    CliRun run = runCli({"--sim", ram(), "peek", address, "--size", size});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // This peek comes before the poke, so its expected value is taken from the untouched pattern.
    EXPECT_EQ(run.out, peeked(valueAt(before, offset, bytes)));

    // The value is passed in decimal, 0xBEEF as 48879, while the image below is checked byte by
    // byte.
    std::snprintf(shown, sizeof shown, "%u", static_cast<unsigned>(c.value));
    run = runCli({"--sim", ram(), "poke", address, shown, "--size", size});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    Memory expected = before;
    for (std::uint32_t i = 0; i < bytes; ++i) {
      // Lowest byte first: 0x12345678 at 80000000 is stored as 78 56 34 12. The cast keeps the low
      // eight bits of each shift.
      expected[offset + i] = static_cast<char>(c.value >> (8 * i));
    }
    const Memory after = memory();
    // Comparing the whole image also catches a stray write next to the value. EXPECT_TRUE with
    // firstDifference keeps a failure from printing two mebibytes.
    EXPECT_TRUE(after == expected) << firstDifference(expected, after);

    run = runCli({"--sim", ram(), "peek", address, "--size", size});
    EXPECT_EQ(run.out, peeked(c.value));
  }
}

// Without --size a poke is one byte, so 255 is the highest value accepted and 256 is refused.
// Wider values must also be aligned: 801F1235 is refused for 16 bits and 801F1236 for 32.
TEST_F(CliMemory, PokeTakesDecimalOrHexInRangeForTheSize) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;  // a part of stderr
    // Looked at only in the rows with status 0.
    std::uint32_t stored;
  } cases[] = {
      {{"801F1234", "0x7F"}, 0, "", 0x7F},
      {{"801F1234", "255"}, 0, "", 0xFF},
      {{"801F1234", "256"}, 64, "VALUE", 0},
      {{"801F1234", "0x1FF"}, 64, "VALUE", 0},
      {{"801F1234", "65535", "--size", "16"}, 0, "", 0xFFFF},
      {{"801F1234", "0x10000", "--size", "16"}, 64, "VALUE", 0},
      {{"801F1235", "1", "--size", "16"}, 64, "801F1235", 0},
      {{"801F1236", "1", "--size", "32"}, 64, "801F1236", 0},
      {{"801F1234", "1", "--size", "24"}, 64, "--size", 0},
      {{"80200000", "1"}, 64, "80200000", 0},
      {{"801F1234", "12x"}, 64, "12x", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--sim", ram(), "poke"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    writeFile(ram(), before);
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    // An empty message is found at position 0, so this check constrains only the refused rows.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.status == 0) {
      // The accepted rows that carry --size all use 16 bits, hence two bytes. An accepted row of
      // another size would need its own width here.
      const bool word = c.arguments.size() > 2;
      EXPECT_EQ(valueAt(memory(), 0x1F1234, word ? 2 : 1), c.stored);
    } else {
      EXPECT_TRUE(memory() == before) << "refused before any conversation";
    }
  }
}

// The adapter acknowledges the write with the right sum and keeps the old bytes; only the
// read-back can tell, and it names the first byte that did not take.
TEST_F(CliMemory, WriteThatDoesNotTakeFailsVerifyWithStatus6) {
  writeFile(dir.file("data"), Memory(0x1FE, '\x5A'));
  // If the pattern already held 5A at these addresses, the dropped write would go unnoticed there
  // and the message would name a later byte. The poke's first byte is 5A as well, since 0xA55A is
  // stored low byte first.
  ASSERT_NE(byteAt(before, 0x1F1236), 0x5A);
  ASSERT_NE(byteAt(before, 0x1F1281), 0x5A);
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--sim-fault", "write-drop:1", "poke", "801F1236", "0xA55A", "--size", "16"},
       "poke: verify failed at 801F1236: wrote 5A, read back " + hex2(byteAt(before, 0x1F1236))},
      // One command writes the file's bytes, nothing around them.
      {{"--sim-fault", "write-drop:1", "upload", "801F1281", dir.file("data")},
       "upload: verify failed at 801F1281: wrote 5A, read back " + hex2(byteAt(before, 0x1F1281))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    writeFile(ram(), before);
    std::vector<std::string> arguments = {"--sim", ram()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, 6);
    // The whole of stderr is compared, so the failure must be reported in exactly one line.
    EXPECT_EQ(run.err, "zekucode-cli: " + c.message + "\n");
  }
}

// The first case runs from 801F1281 up to 801F147F, over three blocks with the outer two only
// partly covered, so the bytes beside the range in those blocks must come through unchanged.
TEST_F(CliMemory, UploadChangesExactlyTheFilesRange) {
  const struct {
    const char* what;
    std::uint32_t address;
    std::size_t length;
  } cases[] = {
      {"unaligned start and end", 0x801F1281, 0x1FE},
      {"unaligned start, ends at a block end", 0x801F1281, 0x7F},
      {"starts at a block, unaligned end", 0x801F1200, 0x101},
      {"one byte, the last of memory", 0x801FFFFF, 1},
      {"the whole of memory", 0x80000000, kMemoryImageSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(ram(), before);
    Memory data(c.length, '\0');
    // The complement is computed as an int, and the cast brings it back to one byte.
    for (std::size_t i = 0; i < c.length; ++i) data[i] = static_cast<char>(~patternByte(i + 5));
    writeFile(dir.file("data"), data);
    const CliRun run = runCli({"--sim", ram(), "upload", hex8(c.address), dir.file("data")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    Memory expected = before;
    // Replaces as many bytes as it inserts, so the expected image keeps its size and its bytes
    // outside the range.
    expected.replace(c.address - kConsoleMemoryBase, c.length, data);
    const Memory after = memory();
    EXPECT_TRUE(after == expected) << firstDifference(expected, after);
  }
}

TEST_F(CliMemory, UploadRefusesAFileThatDoesNotFit) {
  // One byte too long for 801FFF00: 0x100 bytes would end exactly at 801FFFFF, the last address.
  writeFile(dir.file("data"), Memory(0x101, 'x'));
  writeFile(dir.file("huge"), Memory(kMemoryImageSize + 1, 'x'));
  writeFile(dir.file("empty"), "");
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {{"upload", "801FFF00", dir.file("data")}, 65, "801FFFFF"},
      {{"upload", "80000000", dir.file("huge")}, 65, "801FFFFF"},
      {{"upload", "80000000", dir.file("missing")}, 66, "missing"},
      {{"upload", "80000000", dir.file("empty")}, 65, "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    std::vector<std::string> arguments = {"--sim", ram()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The image is not rewritten between cases, since each refusal must leave it equal to
    // `before`.
    EXPECT_TRUE(memory() == before);
  }
}

// Codes over three blocks, one of them at the end of memory.
constexpr const char* kCodes =
    "301F1203,0012\r\n801F1210,ABCD\r\n301FFFFF,0077\r\n30000000,0001\r\n";

// The four codes touch three blocks, because 801F1203 and 801F1210 share the one at 801F1200. That
// is the count the restore message must give.
TEST_F(CliMemory, RestoreGivesBackTheMemoryBeforeTheCodeSet) {
  writeFile(dir.file("codes.cod"), kCodes);
  CliRun run =
      runCli({"--sim", ram(), "set", dir.file("codes.cod"), "--backup", dir.file("before.bak")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Without a real change the comparison after the restore would pass even if restore did nothing.
  ASSERT_TRUE(memory() != before) << "the codes changed nothing";

  run = runCli({"--sim", ram(), "-v", "restore", dir.file("before.bak")});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("restore: 3 blocks written back and verified"), std::string::npos)
      << run.err;
  const Memory after = memory();
  EXPECT_TRUE(after == before) << firstDifference(before, after);
}

TEST_F(CliMemory, BackupWithEveryKeepsTheFirstRunsBlocks) {
  writeFile(dir.file("codes.cod"), kCodes);
  const pid_t child = startCli({"--sim", ram(), "-v", "set", dir.file("codes.cod"), "--every", "1",
                                "--backup", dir.file("before.bak")},
                               dir.file("out"), dir.file("err"));
  // The second run is the one that matters: it reads blocks that already hold the codes' values,
  // so a backup taken again then would no longer give back the original memory.
  const bool second =
      waitUntil([&] { return readFile(dir.file("err")).find("set: run 2: ") != std::string::npos; },
                kLongWait);
  kill(child, SIGINT);
  const auto status = waitForExit(child, 20s);
  ASSERT_TRUE(second) << readFile(dir.file("err"));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << readFile(dir.file("err"));

  const CliRun run = runCli({"--sim", ram(), "restore", dir.file("before.bak")});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const Memory after = memory();
  EXPECT_TRUE(after == before) << firstDifference(before, after);
}

TEST_F(CliMemory, DamagedOrForeignBackupIsRefusedAndTheConsoleIsNotTouched) {
  writeFile(dir.file("codes.cod"), kCodes);
  ASSERT_EQ(runCli({"--sim", ram(), "set", dir.file("codes.cod"), "--backup", dir.file("good")})
                .exitStatus,
            0);
  // The reference here is memory with the codes applied, not `before`: a refused restore must not
  // undo even part of them.
  const Memory changed = memory();
  std::string damaged = readFile(dir.file("good"));
  // One flipped bit leaves the length as it was, so this case depends on the checksum.
  damaged[40] = static_cast<char>(damaged[40] ^ 0x01);
  writeFile(dir.file("damaged"), damaged);
  writeFile(dir.file("cut"), readFile(dir.file("good")).substr(0, 300));
  const struct {
    std::string file;
    int status;
    const char* message;
  } cases[] = {
      {dir.file("damaged"), 65, "damaged (wrong checksum)"},
      {dir.file("cut"), 65, "damaged"},
      {dir.file("codes.cod"), 65, "not a file of this kind"},
      {dir.file("missing"), 66, "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const CliRun run = runCli({"--sim", ram(), "--trace", dir.file("trace"), "restore", c.file});
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(memory() == changed);
    EXPECT_EQ(readFile(dir.file("trace")), "") << "no port access at all";
  }
}

TEST_F(CliMemory, RestoreThatDoesNotTakeFailsVerifyWithStatus6) {
  writeFile(dir.file("codes.cod"), kCodes);
  ASSERT_EQ(runCli({"--sim", ram(), "set", dir.file("codes.cod"), "--backup", dir.file("bak")})
                .exitStatus,
            0);
  // Were the pattern's byte already 12, the dropped write would leave no difference at this
  // address for the verify to name.
  ASSERT_NE(byteAt(before, 0x1F1203), 0x12);
  // The backup's second block, 801F1200, does not take: its first byte that the codes changed
  // still holds their value.
  const CliRun run =
      runCli({"--sim", ram(), "--sim-fault", "write-drop:2", "restore", dir.file("bak")});
  EXPECT_EQ(run.exitStatus, 6);
  EXPECT_EQ(run.err, "zekucode-cli: restore: verify failed at 801F1203: wrote " +
                         hex2(byteAt(before, 0x1F1203)) + ", read back 12\n");
}

// On a terminal the view is drawn over itself with cursor sequences, unless TERM says the
// terminal takes none: then the lines are stamped and appended, as anywhere else.
TEST_F(CliMemory, WatchDrawsInPlaceOnATerminalButNotWhenTermIsDumb) {
  const std::vector<std::string> arguments = {"--sim", ram(), "watch", "801F1208", "4"};
  for (const char* term : {"TERM=xterm", "TERM=dumb"}) {
    SCOPED_TRACE(term);
    ChildSetup setup;
    setup.environment = {term};
    const CliRun run = runCliOnTerminal(arguments, 1, setup, 1500ms);
    EXPECT_EQ(run.exitStatus, 0);
    const bool dumb = std::string(term) == "TERM=dumb";
    // Both sides are booleans, so one line demands the escape sequence for xterm and forbids it
    // for dumb.
    EXPECT_EQ(run.out.find("\x1b[") != std::string::npos, !dumb) << run.out;
    EXPECT_NE(run.out.find(hex8(kConsoleMemoryBase + 0x1F1208)), std::string::npos) << run.out;
    if (dumb) {
      EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  )")))
          << run.out;
    }
  }
}

TEST_F(CliMemory, WatchAppendsTimestampedLinesWhenNotATerminal) {
  // The length is read as hex: 14 is 20 bytes, which makes a full row of 16 and a row of 4.
  const pid_t child = startCli({"--sim", ram(), "watch", "801F1208", "14", "--every", "1"},
                               dir.file("out"), dir.file("err"));
  // Two rows per read: 16 bytes and 4.
  const auto lines = [&] {
    std::vector<std::string> all;
    std::istringstream in(readFile(dir.file("out")));
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  };
  // Four lines are two complete reads, enough to compare the stamps within one read and between
  // two.
  const bool twoReads = waitUntil([&] { return lines().size() >= 4; }, kLongWait);
  kill(child, SIGTERM);
  const auto status = waitForExit(child, 20s);
  ASSERT_TRUE(twoReads) << readFile(dir.file("err"));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << readFile(dir.file("err"));

  auto row = [&](std::uint32_t offset, std::size_t count) {
    // One space here and one before each byte put two spaces between the address and the first
    // byte.
    std::string text = hex8(kConsoleMemoryBase + offset) + " ";
    for (std::size_t i = 0; i < count; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, " %02X", byteAt(before, static_cast<std::uint32_t>(offset + i)));
      text += b;
    }
    return text;
  };
  const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  (.*)$)");
  // Taken after the child has exited, so the list no longer grows while it is checked.
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size() % 2, 0u) << readFile(dir.file("out"));
  std::vector<std::string> stamps;
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(all[i], match, stamp)) << all[i];
    // Rows alternate within a read; the second starts 0x10 further on, at 801F1218.
    const std::string expected = i % 2 == 0 ? row(0x1F1208, 16) : row(0x1F1218, 4);
    // Only the address and the bytes are compared, so a line may carry more text after them.
    EXPECT_EQ(match[1].str().substr(0, expected.size()), expected) << all[i];
    // Date, space and time take 10 + 1 + 8 = 19 characters.
    stamps.push_back(all[i].substr(0, 19));
  }
  EXPECT_EQ(stamps[0], stamps[1]) << "the rows of one read carry one time";
  // The stamp's fields have fixed widths and run from year to second, so comparing the text
  // compares the times. Equal stamps are allowed.
  EXPECT_LE(stamps[0], stamps[2]) << "in the order of the reads";
}

}  // namespace
