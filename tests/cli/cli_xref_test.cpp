// zekucode-cli xref and patch on the test game compiled for the console's processor: the hits
// objdump's relocations and nm show, from an image and from the virtual console alike; a patch
// made from a hit, applied with set on the virtual console, turns the store into nop; and the
// refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "code_analysis/mips_instruction.h"
#include "common/little_endian.h"
#include "tests/cli/cli_process.h"
#include "tests/code_analysis/compiled_game.h"
#include "tests/code_analysis/compiled_game_suite.h"

namespace {

using compiled_game::CompiledGame;
using compiled_game::Expected;

// Eight upper-case digits with leading zeros and no prefix, so 0x1234 becomes "00001234". The same
// spelling serves as a command-line argument and as text sought in the output, so both sides
// compare as plain strings.
std::string hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// The "> " lines of a listing as the compiled game's expectations are written.
std::vector<Expected> hitsOf(const std::string& listing) {
  // Groups are the instruction's address, the kind of access and the address accessed; the
  // instruction word between them is matched but not kept. Context lines start with two blanks
  // instead of "> " and so never match.
  static const std::regex kHit(
      "^> ([0-9A-F]{8})  [0-9A-F]{8}  .*\\b(read|write|base) +([0-9A-F]{8})\\b.*$");
  std::vector<Expected> hits;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, kHit)) continue;
    // The pattern admits only three words, so whatever is neither read nor write is base.
    const char kind = m[2] == "read" ? 'R' : m[2] == "write" ? 'W' : 'B';
    hits.push_back({kind, static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)),
                    static_cast<std::uint32_t>(std::stoul(m[3], nullptr, 16))});
  }
  return hits;
}

// Column padding differs between the listing and objdump's operands; with each run of blanks and
// tabs made one blank, the two compare by content alone.
std::string collapsedBlanks(const std::string& text) {
  return std::regex_replace(text, std::regex("[ \t]+"), " ");
}

// Tests that scan a console or session work on files in dir_, because set writes into the memory
// file it is given; the compiled image is only ever read. The first test goes through all of
// games_, the others take the one from optimised().
class CliXref : public CompiledGameSuite {
 protected:
  // Memory text starts at 80000000, so address 80010000 is read at offset 0x10000. The address
  // must lie inside the image with four bytes left, as nothing here checks it.
  static std::uint32_t wordIn(const std::string& memory, std::uint32_t address) {
    return static_cast<std::uint32_t>(getLittleEndian(
        reinterpret_cast<const std::uint8_t*>(memory.data()) + (address - 0x80000000u), 4));
  }

  TempDir dir_;
};

// For each variable of each game, the hits must equal the expected references in kind, address and
// order. The listing's text around each hit is then checked against the image's words and
// objdump's spelling.
TEST_F(CliXref, ListsTheHitsTheRelocationsShowWithTheInstructionsBeforeEach) {
  for (const CompiledGame& game : games_) {
    for (const std::string& name : compiled_game::variableNames(game)) {
      const compiled_game::Symbol& variable = game.symbol(name);
      // Only the first four bytes of a larger variable are asked for, since --size goes up to 32
      // bits here: a 2-byte variable gives --size 16, a 40-byte array --size 32.
      const std::uint32_t bytes = variable.size >= 4 ? 4 : variable.size;
      const CliRun run = runCli({"xref", hex8(variable.address), "--size",
                                 std::to_string(bytes * 8), "--image", game.imagePath});
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      const std::vector<Expected> expected =
          compiled_game::expectedReferences(game, variable.address, bytes);
      EXPECT_EQ(hitsOf(run.out), expected) << game.elfPath << ": " << name << "\n" << run.out;
      // The gp report goes to stderr, which leaves stdout to the listing alone. Its value must be
      // the linker's _gp symbol, found without --gp.
      EXPECT_NE(run.err.find("gp " + hex8(game.symbol("_gp").address) + " (set 1 time"),
                std::string::npos)
          << run.err;

      // Each hit: the three instructions before it, then its own as objdump spells it.
      const std::vector<std::string> lines = compiled_game::textLines(run.out);
      const std::string memory(game.image.begin(), game.image.end());
      for (const Expected& hit : expected) {
        // Index of the hit's own marked line. If there is none it ends at lines.size(), which the
        // assertion below turns into a failure.
        std::size_t at = 0;
        while (at < lines.size() && lines[at].rfind("> " + hex8(hit.address), 0) != 0) ++at;
        // At least three lines must come before the hit: the indices are unsigned, so at - back
        // would otherwise wrap round and read outside the vector.
        ASSERT_TRUE(at >= 3 && at < lines.size()) << hex8(hit.address) << "\n" << run.out;
        for (std::uint32_t back = 1; back <= 3; ++back) {
          // Instructions are four bytes each and the nearest stands last: for a hit at 80010020,
          // back = 1 is 8001001C on the line just above, and back = 3 is 80010014.
          const std::uint32_t before = hit.address - 4 * back;
          EXPECT_EQ(
              lines[at - back].rfind("  " + hex8(before) + "  " + hex8(wordIn(memory, before)), 0),
              0u)
              << lines[at - back];
        }
        for (const compiled_game::ListedInstruction& listed : game.text) {
          if (listed.address != hit.address) continue;
          // The closing blank makes the operands match in full: without it, an operand that is
          // only the beginning of the listed one would pass too.
          const std::string spelled = "> " + hex8(hit.address) + " " + hex8(listed.word) + " " +
                                      listed.mnemonic + " " + listed.operands + " ";
          EXPECT_EQ(collapsedBlanks(lines[at]).rfind(spelled, 0), 0u) << spelled << "\n"
                                                                      << lines[at];
        }
      }
    }
  }
}

// The same memory is read once as an image file and once through the virtual console, and the two
// listings must be identical to the byte. Ranged runs then narrow both sources to one function.
TEST_F(CliXref, ReadsFromTheConsoleWhatTheImageHolds) {
  const CompiledGame& game = optimised();
  const std::string ram = dir_.file("ram.bin");
  std::filesystem::copy_file(game.imagePath, ram);
  const std::string lives = hex8(game.symbol("lives").address);
  const CliRun fromImage = runCli({"xref", lives, "--size", "32", "--image", game.imagePath});
  const CliRun fromConsole = runCli({"--sim", ram, "xref", lives, "--size", "32"});
  ASSERT_EQ(fromConsole.exitStatus, 0) << fromConsole.err;
  EXPECT_EQ(fromConsole.out, fromImage.out);
  EXPECT_FALSE(hitsOf(fromConsole.out).empty());
  // A range holds only its own hits: hit() alone. The console's range holds no start-up, so
  // gp is given; an image's gp comes from the whole image.
  const compiled_game::Symbol& hit = game.symbol("hit");
  const std::string gp = hex8(game.symbol("_gp").address);
  const std::vector<std::vector<std::string>> rangedRuns = {
      {"--sim", ram, "xref", lives, "--size", "32", "--range", hex8(hit.address), hex8(hit.size),
       "--gp", gp},
      {"xref", lives, "--size", "32", "--range", hex8(hit.address), hex8(hit.size), "--image",
       game.imagePath}};
  for (const std::vector<std::string>& arguments : rangedRuns) {
    const CliRun ranged = runCli(arguments);
    ASSERT_EQ(ranged.exitStatus, 0) << ranged.err;
    const std::vector<Expected> hits = hitsOf(ranged.out);
    // hit() loads lives and stores it back, and hits come in address order, hence one read
    // followed by one write.
    ASSERT_EQ(hits.size(), 2u) << ranged.out << ranged.err;
    EXPECT_EQ(hits[0].kind, 'R');
    EXPECT_EQ(hits[1].kind, 'W');
    // The reported range names its last byte, not the one after it: 0x40 bytes from 80010100 read
    // as 80010100-8001013F.
    EXPECT_NE(ranged.err.find("in " + hex8(hit.address) + "-" + hex8(hit.address + hit.size - 1)),
              std::string::npos)
        << ranged.err;
  }
}

TEST_F(CliXref, ScansASearchSessionsFirstScanWhileItIsWhole) {
  const CompiledGame& game = optimised();
  const std::string ram = dir_.file("ram.bin");
  std::filesystem::copy_file(game.imagePath, ram);
  const std::string lives = hex8(game.symbol("lives").address);
  const CliRun fromImage = runCli({"xref", lives, "--size", "32", "--image", game.imagePath});

  // search new without a test keeps every block; a step that can be taken back keeps them too.
  const std::string whole = dir_.file("whole.search");
  ASSERT_EQ(runCli({"--sim", ram, "search", "new", "--session", whole}).exitStatus, 0);
  ASSERT_EQ(runCli({"--sim", ram, "search", "next", "eq", "3", "--session", whole}).exitStatus, 0);
  // The step to eq 3 has narrowed the candidates, yet xref scans the memory of the first scan, so
  // the listing still equals the image's.
  const CliRun fromSession = runCli({"xref", lives, "--size", "32", "--session", whole});
  ASSERT_EQ(fromSession.exitStatus, 0) << fromSession.err;
  EXPECT_EQ(fromSession.out, fromImage.out);

  // A first test keeps only the blocks with candidates: no whole first scan to scan.
  const std::string tested = dir_.file("tested.search");
  ASSERT_EQ(runCli({"--sim", ram, "search", "new", "eq", "3", "--session", tested}).exitStatus, 0);
  const CliRun partial = runCli({"xref", lives, "--size", "32", "--session", tested});
  // The session is a valid file, made by a command that succeeded; 65 refuses its contents. Stdout
  // must stay empty so that an incomplete scan can't pass for a full listing.
  EXPECT_EQ(partial.exitStatus, 65);
  EXPECT_NE(partial.err.find("does not hold all of 80000000-801FFFFF"), std::string::npos)
      << partial.err;
  EXPECT_EQ(partial.out, "");
}

TEST_F(CliXref, FiltersTheHitsAndGivesTheGpItIsTold) {
  const CompiledGame& game = optimised();
  const std::string lives = hex8(game.symbol("lives").address);
  const std::vector<Expected> all =
      hitsOf(runCli({"xref", lives, "--size", "32", "--image", game.imagePath}).out);
  for (const char* filter : {"--writes", "--reads"}) {
    // Index 2 is the first letter after the two dashes, 'w' or 'r'.
    const char kept = filter[2] == 'w' ? 'W' : 'R';
    std::vector<Expected> expected;
    for (const Expected& hit : all) {
      // A base hit shows an address being formed without telling whether a load or a store
      // follows, so both filters keep it.
      if (hit.kind == kept || hit.kind == 'B') expected.push_back(hit);
    }
    EXPECT_EQ(
        hitsOf(runCli({"xref", lives, "--size", "32", "--image", game.imagePath, filter}).out),
        expected)
        << filter;
  }
  // A wrong gp finds none of the gp-relative accesses; the right one, given, finds them all.
  const CliRun wrongGp =
      runCli({"xref", lives, "--size", "32", "--image", game.imagePath, "--gp", "80100000"});
  // A gp-relative access adds a signed 16-bit offset to gp, so from 80100000 it reaches only
  // 800F8000 to 80107FFF. The listing is empty because the game reaches lives through gp alone.
  EXPECT_TRUE(hitsOf(wrongGp.out).empty()) << wrongGp.out;
  EXPECT_NE(wrongGp.err.find("gp 80100000 (given)"), std::string::npos) << wrongGp.err;
  const CliRun rightGp = runCli({"xref", lives, "--size", "32", "--image", game.imagePath, "--gp",
                                 hex8(game.symbol("_gp").address)});
  EXPECT_EQ(hitsOf(rightGp.out), all);
}

// Follows a patch through its whole life: find the store with xref, make the code with patch,
// apply it with set, then read the memory file back to see exactly one word changed.
TEST_F(CliXref, APatchFromAHitAppliedWithSetMakesTheStoreANop) {
  const CompiledGame& game = optimised();
  const compiled_game::Symbol& hit = game.symbol("hit");
  const std::string lives = hex8(game.symbol("lives").address);
  const std::vector<Expected> writes =
      hitsOf(runCli({"xref", lives, "--size", "32", "--writes", "--image", game.imagePath}).out);
  std::optional<std::uint32_t> store;
  for (const Expected& w : writes) {
    // The function's end is exclusive: address + size is the first byte after hit(). Stores to
    // lives elsewhere in the game are passed over.
    if (w.address >= hit.address && w.address < hit.address + hit.size) store = w.address;
  }
  ASSERT_TRUE(store) << "no store to lives inside hit()";

  const CliRun patch = runCli({"patch", hex8(*store), "nop", "--image", game.imagePath});
  ASSERT_EQ(patch.exitStatus, 0) << patch.err;
  // The heading ends in CR LF, which is part of the code file's text and must survive into the
  // file given to set.
  EXPECT_EQ(patch.out.rfind("; --- cheat: NOP at " + hex8(*store) + "\r\n", 0), 0u) << patch.out;
  // The console, holding the same code, gives the same patch.
  const std::string ram = dir_.file("ram.bin");
  std::filesystem::copy_file(game.imagePath, ram);
  // This has to run before set changes ram: once the word is a nop, patch would find nothing to do
  // and print no code.
  EXPECT_EQ(runCli({"--sim", ram, "patch", hex8(*store), "nop"}).out, patch.out);
  // xref --codes nop writes that patch for each store.
  const CliRun codes = runCli(
      {"xref", lives, "--size", "32", "--writes", "--codes", "nop", "--image", game.imagePath});
  EXPECT_NE(codes.out.find(patch.out), std::string::npos) << codes.out;
  // One heading for each store shows that no write was skipped or patched twice.
  EXPECT_EQ(countOf(codes.out, "; --- cheat: NOP at "), writes.size());

  const std::string codeFile = dir_.file("nop.cod");
  writeFile(codeFile, patch.out);
  const CliRun set = runCli({"--sim", ram, "set", codeFile});
  ASSERT_EQ(set.exitStatus, 0) << set.err;
  const std::string after = readFile(ram);
  const std::string before(game.image.begin(), game.image.end());
  const std::uint32_t word = wordIn(after, *store);
  // The word is checked twice: decoded here by the library from the raw file, then below as the
  // disasm command prints it.
  EXPECT_EQ(mips::formatInstruction(mips::decodeInstruction(word, *store)), "nop");
  const CliRun listed = runCli({"disasm", hex8(*store), "1", "--image", ram});
  EXPECT_EQ(collapsedBlanks(listed.out).rfind(hex8(*store) + " 00000000 nop", 0), 0u) << listed.out;
  // Nothing but that word changed.
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Dividing by 4 compares word numbers, so all four bytes of the patched word are skipped: a
    // store at 80010008 has offset 8, word 2, bytes 8 to 11.
    if (i / 4 == (*store - 0x80000000u) / 4) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i;
  }

  // Another overlay of code at that address is left alone.
  std::string overlay = before;
  // Any instruction other than the original store will do. The code applies only where the word it
  // was made from still stands, and set counts an unmet condition as success, so the exit status
  // is 0 and the file is unchanged.
  const std::uint32_t otherWord = 0x24020009;  // li v0,9
  putLittleEndian(reinterpret_cast<std::uint8_t*>(overlay.data()) + (*store - 0x80000000u),
                  otherWord, 4);
  writeFile(ram, overlay);
  ASSERT_EQ(runCli({"--sim", ram, "set", codeFile}).exitStatus, 0);
  EXPECT_EQ(readFile(ram), overlay);
}

TEST(CliXrefUsage, RefusesWhatItCannotScan) {
  TempDir dir;
  const std::string image = dir.file("memory.bin");
  // Full size, 80000000 to 801FFFFF. All zeros also means each word already reads as nop, which
  // the last check of this test relies on.
  writeFile(image, std::string(0x200000, '\0'));
  const std::string shortFile = dir.file("short.bin");
  // With @80010000 these 100 bytes cover 80010000 to 80010063, and with @80000000 they end at
  // 80000063; the cases below ask for addresses outside those spans.
  writeFile(shortFile, std::string(100, '\0'));
  struct UsageCase {
    std::vector<std::string> arguments;
    int exitStatus;
    const char* says;
  };
  // Exit statuses follow sysexits: 64 for arguments that can't be used, 65 for a file that opens
  // but holds the wrong contents, 66 for a file that is missing. Each text is only a fragment that
  // stderr must contain.
  const UsageCase cases[] = {
      {{"xref"}, 64, "xref: needs ADDRESS"},
      {{"xref", "801F0001", "--size", "16", "--image", image}, 64, "not a multiple of 2"},
      {{"xref", "80200000", "--image", image}, 64, "80200000"},
      {{"xref", "801F0000", "--writes", "--reads", "--image", image}, 64, "exclude each other"},
      {{"xref", "801F0000", "--codes", "word", "--image", image}, 64, "--codes 'word' is not nop"},
      {{"xref", "801F0000", "--gp", "xyz", "--image", image}, 64, "--gp 'xyz'"},
      {{"xref", "801F0000", "--range", "80010000", "--image", image},
       64,
       "--range needs ADDRESS and LENGTH"},
      {{"xref", "801F0000", "--image", dir.file("missing.bin")}, 66, "missing.bin"},
      {{"xref", "801F0000", "--session", dir.file("missing.search")}, 66, "missing.search"},
      {{"xref", "801F0000", "--session", image}, 65, "is not a search session"},
      {{"xref", "801F0000", "--session", "-"}, 64, "not from '-'"},
      {{"xref", "801F0000", "--session", image, "--image", image}, 64, "exclude each other"},
      {{"xref", "801F0000", "--image", shortFile}, 65, "holds 100 bytes"},
      {{"xref", "801F0000", "--image", image + "@80010002"}, 64, "not a multiple of 4"},
      {{"xref", "801F0000", "--image", shortFile + "@80010000", "--range", "80000000", "100"},
       64,
       "not all in the image"},
      {{"patch", "80010000"}, 64, "patch: needs ADDRESS and nop or WORD"},
      {{"patch", "80010002", "nop", "--image", image}, 64, "not a multiple of 4"},
      {{"patch", "80010000", "jr", "--image", image}, 64, "'jr' is not nop or a word in hex"},
      {{"patch", "80010000", "nop", "--image", shortFile + "@80000000"},
       64,
       "80010000 is not in the image"},
  };
  for (const UsageCase& c : cases) {
    const CliRun run = runCli(c.arguments);
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    EXPECT_EQ(run.exitStatus, c.exitStatus) << line << "\n" << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << line << "\n" << run.err;
    // A refusal leaves stdout empty, so output redirected to a code file never holds half a
    // result.
    EXPECT_EQ(run.out, "") << line;
  }
  // A word that already holds the patch needs no code.
  const CliRun nothing = runCli({"patch", "80010000", "nop", "--image", image});
  EXPECT_EQ(nothing.exitStatus, 0);
  EXPECT_EQ(nothing.out, "");
  EXPECT_NE(nothing.err.find("already holds 00000000"), std::string::npos) << nothing.err;
}

}  // namespace
