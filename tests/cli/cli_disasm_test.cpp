// zekucode-cli disasm: code from a dump of a range, a whole memory image and the virtual
// console listed alike, with delay slots and a watch list's names; and its refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

namespace {

// Runs the disasm command as a child process and compares its whole output with a listing written
// out by hand. The fixture lays the same nine words down twice, as a bare range dump and inside a
// full memory image, so that every way of supplying the code can be held to one expected text. The
// instruction words, the listing and the names list must change together, since each names
// addresses or values that occur in the others.
constexpr std::uint32_t kCodeAddress = 0x80010000;

// A small function as a compiler writes one: a variable through lui+offset, a branch with its
// delay slot, a call, a return; and a word the R3000A does not know.
const std::vector<std::uint32_t> kCode = {
    0x3C03801F,  // lui     v1,0x801f
    0x94620004,  // lhu     v0,4(v1)          801F0004 Hit points
    0x18400003,  // blez    v0,0x80010018
    0x2442FFFF,  // addiu   v0,v0,-1          delay slot
    0x0C004008,  // jal     0x80010020        Refresh
    0xA4620004,  // sh      v0,4(v1)          delay slot: still before the call
    0x03E00008,  // jr      ra                a branch target
    0x00000000,  // nop                       delay slot
    0x50400003,  // beql: MIPS II
};

// The jal word 0C004008 holds 4008 as a word index: times 4 that is 10020, and with the top bits
// of the address it gives 80010020, the entry named Refresh. The sh gets its name because v1 still
// holds 801F0000 there. A line with two notes joins them with a comma.
const char* const kListing =
    "80010000  3C03801F  lui     v1,0x801f\n"
    "80010004  94620004  lhu     v0,4(v1)  ; Hit points\n"
    "80010008  18400003  blez    v0,0x80010018\n"
    "8001000C  2442FFFF  addiu   v0,v0,-1  ; delay slot\n"
    "80010010  0C004008  jal     0x80010020  ; Refresh\n"
    "80010014  A4620004  sh      v0,4(v1)  ; delay slot, Hit points\n"
    "80010018  03E00008  jr      ra\n"
    "8001001C  00000000  nop  ; delay slot\n"
    "80010020  50400003  .word   0x50400003\n";

const char* const kNames =
    "# names for the listing\n"
    "801F0004 16 Hit points\n"
    "80010020 32 Refresh\n";

// Puts the lowest byte first whatever the host's byte order: 3C03801F becomes 1F 80 03 3C.
std::string littleEndian(const std::vector<std::uint32_t>& words) {
  std::string bytes;
  for (std::uint32_t word : words) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(word >> (8 * i));
  }
  return bytes;
}

class CliDisasm : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir.file("code.bin"), littleEndian(kCode));
    writeFile(dir.file("names.txt"), kNames);
    std::string memory(kMemoryImageSize, '\0');
    // The length replaced, 9 * 4 = 36 bytes, equals the length put in, so the image keeps its
    // exact size and all other bytes stay zero.
    memory.replace(kCodeAddress - kConsoleMemoryBase, kCode.size() * 4, littleEndian(kCode));
    writeFile(dir.file("ram.bin"), memory);
  }
  TempDir dir;
};

TEST_F(CliDisasm, ListsTheSameCodeFromARangeAnImageAndTheConsole) {
  const std::string count = std::to_string(kCode.size());
  // A range dump carries its start address after the @, while a whole image is given by its path
  // alone.
  const std::vector<std::vector<std::string>> runs = {
      {"disasm", "80010000", count, "--image", dir.file("code.bin") + "@80010000", "--names",
       dir.file("names.txt")},
      {"disasm", "80010000", count, "--image", dir.file("ram.bin"), "--names",
       dir.file("names.txt")},
      {"--sim", dir.file("ram.bin"), "disasm", "80010000", count, "--names", dir.file("names.txt")},
  };
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments[3]);
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, kListing);
  }
}

TEST_F(CliDisasm, ReadsTheWatchListFromStandardInputForDash) {
  ChildSetup setup;
  setup.standardInput = dir.file("names.txt");
  const CliRun run = runCli({"disasm", "80010000", std::to_string(kCode.size()), "--image",
                             dir.file("ram.bin"), "--names", "-"},
                            setup);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, kListing);
}

// The start is the word after jr, so the jr itself is outside the listing and the nop carries no
// delay slot note. Sixteen words from 8001001C end with the one at 8001001C + 15 * 4 = 80010058.
TEST_F(CliDisasm, ListsSixteenWordsWithoutCountAndNoNamesWithoutAList) {
  const CliRun run = runCli({"disasm", "8001001C", "--image", dir.file("ram.bin")});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(run.out.substr(start, end - start));
  }
  // An assertion rather than an expectation, because the indexing below would run off a shorter
  // vector.
  ASSERT_EQ(lines.size(), 16u) << run.out;
  EXPECT_EQ(lines[0], "8001001C  00000000  nop");
  EXPECT_EQ(lines[1], "80010020  50400003  .word   0x50400003");
  EXPECT_EQ(lines[15], "80010058  00000000  nop");
}

TEST_F(CliDisasm, RefusesWhatItCannotList) {
  writeFile(dir.file("bad-names.txt"), "801F0004 12 Hit points\n");
  // The message is a fragment to be found in stderr. Several rows sit just past a limit:
  // 4294967297 is 2^32 + 1, which would pass as 1 if cut to 32 bits, and three words from 801FFFF8
  // reach 80200004.
  const struct {
    std::vector<std::string> arguments;
    int exitStatus;
    const char* message;
  } cases[] = {
      {{"disasm"}, 64, "disasm: needs ADDRESS [COUNT]"},
      {{"disasm", "80010002", "--image", "ram.bin"}, 64, "is not a multiple of 4"},
      {{"disasm", "80010000", "0", "--image", "ram.bin"}, 64, "COUNT '0' is not a number"},
      {{"disasm", "80010000", "0x10", "--image", "ram.bin"}, 64, "COUNT '0x10' is not a number"},
      {{"disasm", "80010000", "+5", "--image", "ram.bin"}, 64, "COUNT '+5' is not a number"},
      {{"disasm", "80010000", "524289", "--image", "ram.bin"}, 64, "from 1 to 524288"},
      {{"disasm", "80010000", "4294967297", "--image", "ram.bin"}, 64, "from 1 to 524288"},
      {{"disasm", "801FFFF8", "3", "--image", "ram.bin"}, 64, "run past the end of memory"},
      {{"disasm", "80010000", "1", "2"}, 64, "unexpected argument '2'"},
      {{"disasm", "80010000", "--image", "code.bin"}, 65, "a dump of a range is named"},
      {{"disasm", "80010020", "2", "--image", "code.bin@80010000"},
       65,
       "holds 80010000-80010023, not all of 80010020-80010027"},
      {{"disasm", "8000FFFC", "2", "--image", "code.bin@80010000"}, 65, "not all of"},
      {{"disasm", "80010000", "--image", "missing.bin"}, 66, "missing.bin"},
      {{"disasm", "80010000", "--image", "ram.bin", "--names", "bad-names.txt"},
       65,
       "bad-names.txt:1: SIZE '12'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
      // The table uses bare file names because the directory is known only at run time. Searching
      // anywhere in the argument, not just at its end, also catches code.bin@80010000.
      const bool isFile =
          argument.find(".bin") != std::string::npos || argument.find(".txt") != std::string::npos;
      arguments.push_back(isFile ? dir.file(argument) : argument);
    }
    // The first row has a single argument, so there is no address to label it with.
    SCOPED_TRACE(arguments.size() > 1 ? arguments[1] : arguments[0]);
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refusal must come before any output, even where the first word asked for is present, as
    // with two words from 80010020.
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
