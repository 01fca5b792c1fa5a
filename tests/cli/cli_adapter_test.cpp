// zekucode-cli against the virtual adapter: set, check and dump, their traces and their exit
// statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

namespace {

using Memory = std::string;

// Goes through an unsigned type because char may be signed: 0xCD would otherwise widen to a
// negative number, print as FFFFFFCD and spoil the comparisons and shifts built on it.
std::uint8_t byteAt(const Memory& memory, std::uint32_t offset) {
  return static_cast<std::uint8_t>(memory[offset]);
}

// Where two memory images differ, for a failure message that can be read.
std::string differences(const Memory& expected, const Memory& actual) {
  // The loop below indexes both images by the expected size, so images of different sizes are only
  // reported as such.
  if (expected.size() != actual.size()) {
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
  }
  std::string list;
  int shown = 0;
  // Stops after 12 differing bytes, so that a wholly wrong image of this size still gives a short
  // message. An empty result means the images are equal.
  for (std::size_t offset = 0; offset < expected.size() && shown < 12; ++offset) {
    if (expected[offset] != actual[offset]) {
      char line[64];
      std::snprintf(line, sizeof line, "\n  %06zX: expected %02X, got %02X", offset,
                    byteAt(expected, static_cast<std::uint32_t>(offset)),
                    byteAt(actual, static_cast<std::uint32_t>(offset)));
      list += line;
      ++shown;
    }
  }
  return list;
}

// A code list over every kind of code, built against the memory it will meet, and the memory
// it must leave. Comparisons are written to hold or fail on that memory's own values.
struct CodeSetCase {
  std::string codes;
  Memory expected;
};

// Each code line is followed by the bytes it must change in a copy of `before`; a line with no
// set() after it must change nothing. The codes touch separate addresses, so the expected image
// does not depend on the order in which they run. A new code should keep to an address of its own.
CodeSetCase codeSetCase(const Memory& before) {
  CodeSetCase c{"", before};
  // The format must hold exactly one conversion for an unsigned value, and the finished line must
  // fit in 64 characters, since snprintf would cut off the rest.
  auto code = [&](const char* format, unsigned value) {
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    c.codes += line;
    c.codes += "\r\n";
  };
  // Takes an offset into the image, not a console address: 801F1203 is 0x1F1203 here.
  auto set = [&](std::uint32_t offset, unsigned value) {
    c.expected[offset] = static_cast<char>(value);
  };
  // Reads the memory as it was before the run, so operands and results are worked out from the
  // original values and not from bytes already set.
  const auto at = [&](std::uint32_t offset) {
    return static_cast<unsigned>(byteAt(before, offset));
  };

  code("301F1203,%04X byte write", 0x12);
  set(0x1F1203, 0x12);
  // The lowest address bit is dropped, so 801F1211 writes at 801F1210. Words are stored low byte
  // first: 0xABCD puts CD at 1210 and AB at 1211.
  code("801F1211,%04X word write at an odd address", 0xABCD);
  set(0x1F1210, 0xCD);
  set(0x1F1211, 0xAB);
  code("311F1220,%04X byte AND", 0x0F);
  set(0x1F1220, at(0x1F1220) & 0x0F);
  code("321F1221,%04X byte OR", 0x80);
  set(0x1F1221, at(0x1F1221) | 0x80);
  // The mask is split the same way: its low byte 0F goes with the byte at 1230, its high byte F0
  // with the one at 1231.
  code("811F1230,%04X word AND", 0xF00F);
  set(0x1F1230, at(0x1F1230) & 0x0F);
  set(0x1F1231, at(0x1F1231) & 0xF0);
  code("821F1232,%04X word OR", 0x0101);
  set(0x1F1232, at(0x1F1232) | 0x01);
  set(0x1F1233, at(0x1F1233) | 0x01);
  // The operand is the byte already in memory, so the comparison holds for whichever image is
  // passed in and the next code runs.
  code("E01F1240,%04X byte equal: holds", at(0x1F1240));
  code("301F1241,%04X runs", 0x55);
  set(0x1F1241, 0x55);
  // One more than the byte in memory can never equal it. The mask keeps the operand within a byte:
  // FF + 1 becomes 00. The next code is therefore skipped, and it has no set().
  code("E01F1250,%04X byte equal: fails", (at(0x1F1250) + 1) & 0xFF);
  code("301F1251,%04X skipped", 0x66);
  // The shift binds tighter than the OR, so this joins the two bytes into a word with the low byte
  // first, as memory holds it.
  code("D01F1260,%04X word equal: holds", at(0x1F1260) | at(0x1F1261) << 8);
  code("801F1262,%04X runs", 0x1234);
  set(0x1F1262, 0x34);
  set(0x1F1263, 0x12);
  // Compares the word with itself. Equal is not greater, so this fails on any memory and also
  // catches a comparison that wrongly includes equality.
  code("D31F1270,%04X word greater: fails", at(0x1F1270) | at(0x1F1271) << 8);
  code("301F1270,%04X skipped", 0x77);
  code("#301F1280,%04X a comment line", 0x99);
  // Applies to the one code after it: 3 copies, each 0x10 further on and with a value higher by 1.
  // That gives 40 at 1300, 41 at 1310 and 42 at 1320.
  code("50000310,%04X repeat 3 times, step 10", 0x01);
  code("301F1300,%04X three bytes", 0x40);
  set(0x1F1300, 0x40);
  set(0x1F1310, 0x41);
  set(0x1F1320, 0x42);
  // This word and the byte below it touch both ends of the image, where an address check that is
  // off by one would show.
  code("801FFFFE,%04X the last word of memory", 0xBEEF);
  set(0x1FFFFE, 0xEF);
  set(0x1FFFFF, 0xBE);
  code("30000000,%04X the first byte", 0xA5);
  set(0x000000, 0xA5);
  return c;
}

TEST(CliSet, ChangesExactlyTheBytesTheCodesName) {
  const struct {
    const char* name;
    bool memoryFileExists;
  } cases[] = {
      {"over a memory file with contents", true},
      {"over a missing memory file, created zero-filled", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A missing memory file must behave as zeros, so the codes are built against an all-zero
    // image. There the AND codes leave 00 as it was, and the pattern image is the case that shows
    // them at work.
    const Memory before = c.memoryFileExists ? patternMemory() : Memory(kMemoryImageSize, '\0');
    if (c.memoryFileExists) {
      writeFile(dir.file("ram"), before);
    }
    const CodeSetCase codeSet = codeSetCase(before);
    writeFile(dir.file("codes.cod"), codeSet.codes);

    const CliRun run = runCli({"--sim", dir.file("ram"), "set", dir.file("codes.cod")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");  // quiet on success
    const Memory after = readFile(dir.file("ram"));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole images on a failure;
    // differences() names just the bytes that matter.
    EXPECT_TRUE(after == codeSet.expected) << differences(codeSet.expected, after);
  }
}

TEST(CliSet, VerboseRunSummarisesWhereverTheVStands) {
  TempDir dir;
  // The two addresses lie in different 256-byte blocks, 801F1200 and 801F1400. Each is read once
  // and written once, and the four exit commands match those four transfers.
  writeFile(dir.file("codes.cod"), "301F1203,0012\r\n301F1403,0012\r\n");
  const CliRun run = runCli({"--sim", dir.file("ram"), "set", "-v", dir.file("codes.cod")});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "zekucode-cli: set: 2 records, 2 blocks read and written\n"
            "zekucode-cli: set: virtual adapter: 2 block reads, 2 block writes, 4 exit commands, "
            "0 protocol errors\n");
}

// All blocks are read before the first is written, so a failure in the read pass has to leave the
// file byte for byte as it was. The message names the start of the block, 801F1200, and not the
// code's own address 801F1203.
TEST(CliSet, FailedReadPassChangesNothing) {
  TempDir dir;
  const Memory before = patternMemory();
  writeFile(dir.file("ram"), before);
  writeFile(dir.file("codes.cod"), "301F1203,0012\r\n301F1403,0012\r\n");
  const CliRun run =
      runCli({"--sim", dir.file("ram"), "--sim-fault", "read-sum", "set", dir.file("codes.cod")});
  EXPECT_EQ(run.exitStatus, 4);
  EXPECT_EQ(run.err, "zekucode-cli: set: read pass, block 801F1200: READ DATA SUM ERR\n");
  EXPECT_TRUE(readFile(dir.file("ram")) == before);
}

// A block write the adapter acknowledges but does not store: a plain CODE SET cannot tell,
// set --verify reads every written block back and names the first byte that did not take.
TEST(CliSet, VerifyFindsAWriteThatDidNotTake) {
  TempDir dir;
  // Two blocks: 801F1234 and 801F1300; the second block write is the one dropped.
  writeFile(dir.file("codes.cod"), "801F1234,1234\r\n301F1300,0077\r\n");
  // The path of the code file is known only at run time, so the rows write CODES for it and the
  // loop below puts the path in.
  const struct {
    std::vector<std::string> arguments;  // after --sim RAM
    int status;
    std::string err;
    std::uint8_t at1300;  // the byte at 801F1300 afterwards
  } rows[] = {
      {{"--sim-fault", "write-drop:2", "set", "CODES"}, 0, "", 0x00},
      {{"--sim-fault", "write-drop:2", "set", "CODES", "--verify"},
       6,
       "zekucode-cli: set: verify failed at 801F1300: wrote 77, read back 00\n",
       0x00},
      {{"set", "--verify", "CODES"}, 0, "", 0x77},
      {{"-v", "set", "CODES", "--verify"},
       0,
       "zekucode-cli: set: 2 records, 2 blocks read and written and verified\n"
       "zekucode-cli: set: virtual adapter: 2 block reads, 4 block writes, 5 exit commands, "
       "0 protocol errors\n",
       0x77},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.err);
    // Each row starts without a memory file and so from zeros. Otherwise the 77 stored by one row
    // would still be there in the next and could hide a dropped write.
    std::filesystem::remove(dir.file("ram"));
    std::vector<std::string> arguments = {"--sim", dir.file("ram")};
    for (const std::string& argument : row.arguments) {
      arguments.push_back(argument == "CODES" ? dir.file("codes.cod") : argument);
    }
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, row.status);
    // A row that expects the verbose summary is recognised by this prefix, and only its first line
    // is compared; the other rows must match the whole of stderr.
    if (row.err.rfind("zekucode-cli: set: 2 records", 0) == 0) {
      EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
                row.err.substr(0, row.err.find('\n') + 1));
    } else {
      EXPECT_EQ(run.err, row.err);
    }
    const std::string memory = readFile(dir.file("ram"));
    ASSERT_EQ(memory.size(), kMemoryImageSize);
    EXPECT_EQ(static_cast<std::uint8_t>(memory[0x1F1300]), row.at1300);
    // The word 1234 lies in memory low byte first, as 34 12. Finding it in every row shows that
    // the fault hit just the second block write.
    EXPECT_EQ(memory.substr(0x1F1234, 2), "\x34\x12") << "the first block took";
  }
}

// set -n: the read pass, then the blocks the write pass would write and the bytes the codes
// would change, on stdout; nothing is written.
TEST(CliSet, DryRunShowsWhatWouldChangeAndWritesNothing) {
  TempDir dir;
  Memory memory(kMemoryImageSize, '\0');
  // The code writes 34 and 12 at 1234 and 1235. With 34 already there only the second byte
  // differs, so the block is listed with 1 byte changed although the code covers two.
  memory[0x1F1234] = '\x34';  // already as the code writes it: not a change
  memory[0x1F1300] = '\x05';
  writeFile(dir.file("ram"), memory);
  writeFile(dir.file("codes.cod"), "801F1234,1234\r\n301F1300,0077\r\n");
  const std::string trace = dir.file("trace");
  // Both spellings run on the same memory file. The second run can print the same old values only
  // if the first wrote nothing.
  for (const char* spelling : {"-n", "--dry-run"}) {
    SCOPED_TRACE(spelling);
    const CliRun run = runCli(
        {"--sim", dir.file("ram"), "--trace", trace, "set", spelling, dir.file("codes.cod")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out,
              "block 801F1200 would be written: 1 byte would change\n"
              "  801F1235  00 -> 12\n"
              "block 801F1300 would be written: 1 byte would change\n"
              "  801F1300  05 -> 77\n");
    EXPECT_EQ(run.err, "zekucode-cli: set: dry run: 2 blocks read, nothing written\n");
    EXPECT_TRUE(readFile(dir.file("ram")) == memory) << "the dry run changed console memory";
  }
  // Repeating a write makes no sense when nothing is written, so -n together with --every is
  // refused as a usage error, with status 64, instead of one of the two being ignored.
  const CliRun refused =
      runCli({"--sim", dir.file("ram"), "set", "-n", dir.file("codes.cod"), "--every", "5"});
  EXPECT_EQ(refused.exitStatus, 64);
  EXPECT_NE(refused.err.find("set: -n writes nothing"), std::string::npos) << refused.err;
}

TEST(CliExitStatus, EachFailureHasItsStatusAndNamesWhatFailed) {
  TempDir dir;
  const std::string ram = dir.file("ram");
  const std::string codes = dir.file("codes.cod");
  writeFile(codes, "301F1203,0012\r\n");
  // Ten bytes is not the size of a memory image, so this file exists and can be read but must be
  // refused with status 73.
  writeFile(dir.file("short-ram"), std::string(10, '\0'));
  // Statuses 1 to 5 come from the conversation with the adapter; 64, 66, 73 and 74 are the usual
  // sysexits numbers for wrong usage, missing input, a file that cannot be created and an I/O
  // error. /dev/full can be opened but every write to it fails, which separates "cannot write"
  // (74) from "cannot create" (73).
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;  // a part of stderr
  } cases[] = {
      {{"--sim", ram, "check"}, 0, ""},
      {{"--sim", ram, "--sim-fault", "silent", "check"}, 1, "check: port 0378: ERR NO RESPONSE\n"},
      {{"--sim", ram, "--sim-fault", "bad-preamble", "check"},
       2,
       "check: port 0378: EXIT MODE ERR \n"},
      {{"--sim", ram, "--sim-fault", "no-game", "check"}, 3, "check: port 0378: NOT GAME RUN\n"},
      {{"--sim", ram, "--sim-fault", "no-game", "set", codes},
       3,
       "set: read pass, block 801F1200: NOT GAME RUN\n"},
      {{"--sim", ram, "--sim-fault", "read-sum", "set", codes},
       4,
       "set: read pass, block 801F1200: READ DATA SUM ERR\n"},
      {{"--sim", ram, "--sim-fault", "write-sum", "set", codes},
       5,
       "set: write pass, block 801F1200: WRITE DATA SUM ERR\n"},
      // Three unanswered probes are one synchronisation: the conversation of the one command
      // failed.
      {{"--sim", ram, "--sim-fault", "silent", "dump", "801F00F0", "20", dir.file("out")},
       1,
       "dump: read pass, block 801F00F0: ERR NO RESPONSE\n"},
      {{"frobnicate"}, 64, "unknown command 'frobnicate'"},
      {{"--sim", ram, "--sim-game", "score:801F1280", "check"},
       64,
       "--sim-game: unknown part 'score:801F1280' (known: counter:ADDRESS, lives:ADDRESS[:N])"},
      {{"--sim-game", "counter:801F1280", "check"}, 64, "--sim-game needs --sim"},
      {{"--sim", ram, "set", dir.file("missing.cod")}, 66, "cannot read code file"},
      {{"--sim", dir.file("no-dir/ram"), "check"},
       73,
       "cannot use memory file " + dir.file("no-dir/ram")},
      {{"--sim", dir.file("short-ram"), "check"},
       73,
       "cannot use memory file " + dir.file("short-ram")},
      {{"--sim", ram, "--trace", dir.file("no-dir/trace"), "check"},
       73,
       "cannot create trace file " + dir.file("no-dir/trace")},
      {{"--sim", ram, "dump", "801F0000", "10", dir.file("no-dir/out")},
       73,
       "dump: cannot create " + dir.file("no-dir/out")},
      {{"--sim", ram, "--trace", "/dev/full", "check"},
       74,
       "cannot write trace file /dev/full: No space left on device"},
      {{"--sim", ram, "dump", "801F0000", "10", "/dev/full"},
       74,
       "dump: cannot write /dev/full: No space left on device"},
      // No parallel port here: claiming it fails with its reason.
      {{"--port", "378", "check"}, 74, "378: "},
      // Port 0 selects no port: the link talks to nothing and says so.
      {{"--port", "0", "check"}, 1, "the port text '0' reads as port 0"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    // Stdout stays empty even on failure, so messages cannot get mixed into output that a caller
    // redirects.
    EXPECT_EQ(run.out, "");
    // An empty message means stderr must be empty too, since searching for an empty string would
    // succeed on any text.
    if (c.message.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
  }
}

// --port reads its text as the window's port field does; the port the check then names is
// the low 16 bits of that number (no parallel port answers here, so the check fails on it).
TEST(CliPort, ReadsThePortTextAsThePortFieldDoes) {
  // The text is read as hexadecimal after leading blanks, up to the first character that is no hex
  // digit: "3bczz" gives 3BC. Only the low 16 bits are kept, so "-1" ends as FFFF and "10000" as
  // 0.
  const struct {
    const char* text;
    const char* named;  // what stderr says about the port
  } cases[] = {
      {"378", "port 0378: "},       {"0x378", "port 0378: "},
      {"  278", "port 0278: "},     {"3bczz", "port 03BC: "},
      {"100000378", "port FFFF: "},  // beyond 32 bits: 0xFFFFFFFF, as in the window
      {"-1", "port FFFF: "},        {"10000", "the port text '10000' reads as port 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CliRun run = runCli({"--port", c.text, "check"});
    EXPECT_NE(run.exitStatus, 0);
    // Status 64 would mean the text was refused as wrong usage. Every text here must be accepted
    // and fail later, at the port; how it fails there is left open.
    EXPECT_NE(run.exitStatus, 64);
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
}

// Offer and answer nibbles of each exchange, decoded from the trace the way the link decodes
// them: the answer is the status read just before the data register drops to 0x00.
struct NibbleExchange {
  unsigned offered;
  unsigned answered;
};

// Rebuilds the exchanges from the raw accesses. A data write with bit 0x10 set starts an offer,
// the reads that follow overwrite lastStatus while the PC waits, and the write of 0x00 closes the
// exchange with the last status seen.
std::vector<NibbleExchange> exchanges(const std::vector<TraceAccess>& accesses) {
  std::vector<NibbleExchange> result;
  bool offering = false;
  unsigned offered = 0;
  unsigned lastStatus = 0;
  for (const TraceAccess& access : accesses) {
    if (access.kind == 'R') {
      lastStatus = access.value;
    } else if (access.port == 0x378 && (access.value & 0x10) != 0) {
      offering = true;
      offered = access.value & 0x0F;
    } else if (access.port == 0x378 && access.value == 0 && offering) {
      // The answer sits in status bits 4-7 with its top bit inverted: a status of 0xFF gives F,
      // and F ^ 8 is 7, the answer to a probe.
      result.push_back({offered, ((lastStatus >> 4) & 0x0F) ^ 0x08});
      offering = false;
    }
  }
  return result;
}

TEST(CliTrace, CheckConversationIsTracedAccessByAccess) {
  TempDir dir;
  const CliRun run = runCli({"--sim", dir.file("ram"), "--trace", dir.file("trace"), "check"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  std::vector<TraceAccess> accesses;
  ASSERT_TRUE(parseTrace(readFile(dir.file("trace")), accesses)) << "a malformed trace line";
  // The checks below index the first accesses directly, so a trace that is too short has to stop
  // the test here.
  ASSERT_GE(accesses.size(), 3u);
  // selectPort: control register, then data register, both 0x00.
  EXPECT_EQ(accesses[0].kind, 'W');
  EXPECT_EQ(accesses[0].port, 0x37Au);
  EXPECT_EQ(accesses[0].value, 0x00u);
  EXPECT_EQ(accesses[1].kind, 'W');
  EXPECT_EQ(accesses[1].port, 0x378u);
  EXPECT_EQ(accesses[1].value, 0x00u);

  std::vector<unsigned> dataWrites;
  // Starts at 1 to leave out the control write, which must be the only access to that register.
  // The data write of 0x00 from selecting the port is kept and is the first entry of dataWrites.
  for (std::size_t i = 1; i < accesses.size(); ++i) {
    const TraceAccess& access = accesses[i];
    if (access.kind == 'R') {
      EXPECT_EQ(access.port, 0x379u) << "line " << i + 1;
    } else {
      EXPECT_EQ(access.port, 0x378u) << "line " << i + 1;
      dataWrites.push_back(access.value);
    }
  }
  // The probe nibble 3, then "G" "T" "e" and the status byte's filler, each nibble followed by
  // the data register's return to 0x00.
  const std::vector<unsigned> expectedWrites = {0x00, 0x13, 0x00, 0x14, 0x00, 0x17, 0x00,
                                                0x15, 0x00, 0x14, 0x00, 0x16, 0x00, 0x15,
                                                0x00, 0x10, 0x00, 0x10, 0x00};
  // 19 writes: the first 0x00, then two for each of the nine nibbles.
  EXPECT_EQ(dataWrites, expectedWrites);

  const std::vector<NibbleExchange> nibbles = exchanges(accesses);
  // One probe and four bytes of two nibbles each, high nibble first. This must hold before the
  // list is indexed up to 8.
  ASSERT_EQ(nibbles.size(), 9u);
  // Answers travel in the same exchanges as the bytes sent: while "G" goes out, 6 and 7 come back,
  // which is 0x67 or "g"; during "T" it is 7 and 4, 0x74 or "t".
  const unsigned expectedAnswers[] = {7, 6, 7, 7, 4};  // probe 7, then "g" "t"
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(nibbles[i].answered, expectedAnswers[i]) << "exchange " << i;
  }
  // The last two exchanges carry the status byte, high nibble first. A value of 1 is the adapter's
  // answer when no game runs.
  EXPECT_NE(nibbles[7].answered * 16 + nibbles[8].answered, 1u) << "the status byte said no game";
}

// With nothing to read or write there is no conversation at all, not even a probe: the trace holds
// just the two writes that select the port.
TEST(CliTrace, CodeSetWithoutRecordsOnlySelectsThePort) {
  TempDir dir;
  writeFile(dir.file("codes.cod"), "# nothing but a comment line\r\n");
  const CliRun run = runCli(
      {"--sim", dir.file("ram"), "--trace", dir.file("trace"), "set", dir.file("codes.cod")});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(readFile(dir.file("trace")), "W 037A 00\nW 0378 00\n");
}

TEST(CliDump, ReadsExactlyTheRangeInCommandsOf4KiB) {
  const struct {
    const char* address;
    const char* length;
    // Address and length of each read command, in order: one to a conversation.
    std::vector<std::string> commands;
  } cases[] = {
      {"801F00F0",
       "20",
       {"801F00F0"
        "0000"
        "0020"}},
      {"0x801F00FF",
       "0x2",
       {"801F00FF"
        "0000"
        "0002"}},
      {"801FFFFF",
       "1",
       {"801FFFFF"
        "0000"
        "0001"}},
      {"80000000",
       "1001",
       {"80000000"
        "0000"
        "1000",
        "80001000"
        "0000"
        "0001"}},
      {"801FDE80",
       "2180",
       {"801FDE80"
        "0000"
        "1000",
        "801FEE80"
        "0000"
        "1000",
        "801FFE80"
        "0000"
        "0180"}},
  };
  TempDir dir;
  const Memory memory = patternMemory();
  writeFile(dir.file("ram"), memory);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + c.length);
    const CliRun run = runCli({"--sim", dir.file("ram"), "--trace", dir.file("trace"), "dump",
                               c.address, c.length, dir.file("out")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // stoul in base 16 takes the text with or without 0x, so the same strings serve as arguments
    // and as the numbers to check against.
    const std::uint32_t address = static_cast<std::uint32_t>(std::stoul(c.address, nullptr, 16));
    const std::size_t length = std::stoul(c.length, nullptr, 16);
    EXPECT_TRUE(readFile(dir.file("out")) == memory.substr(address - kConsoleMemoryBase, length));

    std::vector<TraceAccess> accesses;
    ASSERT_TRUE(parseTrace(readFile(dir.file("trace")), accesses));
    // Every offered nibble becomes one hex digit, so a byte shows as two digits and a whole
    // command can be looked for as text: "G" is 47 and "T" is 54.
    const std::string nibbles = offeredNibbles(accesses, 0x378);
    // "G" "T", the read command 01, the address, a zero word and the length; one exit command
    // "G" "T" "e" per conversation.
    EXPECT_EQ(countOf(nibbles, "475401"), c.commands.size());
    EXPECT_EQ(countOf(nibbles, "475465"), c.commands.size());
    std::size_t from = 0;
    for (const std::string& command : c.commands) {
      const std::size_t at = nibbles.find("475401" + command, from);
      EXPECT_NE(at, std::string::npos) << "no read command " << command << " in order";
      // Searching on from the last match enforces the order of the commands. After a miss the
      // position stays put, so the remaining commands are still looked for.
      from = at == std::string::npos ? from : at + 1;
    }
  }
}

TEST(CliDump, ToStandardOutput) {
  TempDir dir;
  const Memory memory = patternMemory();
  writeFile(dir.file("ram"), memory);
  const CliRun run = runCli({"--sim", dir.file("ram"), "dump", "801F00F8", "10", "-"});
  EXPECT_EQ(run.exitStatus, 0);
  // Stdout must be exactly the 16 bytes of memory; a note or newline printed there would corrupt a
  // piped dump.
  EXPECT_TRUE(run.out == memory.substr(0x1F00F8, 0x10));
}

TEST(CliDump, TakesUpToTenAttemptsPerBlock) {
  const struct {
    const char* fault;
    // The number is how many reads fail. After nine the tenth attempt succeeds; after ten no
    // attempt is left and the dump ends with the status of the read error, 4.
    int status;
  } cases[] = {{"read-sum:9", 0}, {"read-sum:10", 4}};
  TempDir dir;
  const Memory memory = patternMemory();
  writeFile(dir.file("ram"), memory);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // Each case has its own output file, so the one made by the successful dump cannot be taken
    // for a leftover of the failed one.
    const std::string out = dir.file(std::string("out-") + c.fault);
    const CliRun run =
        runCli({"--sim", dir.file("ram"), "--sim-fault", c.fault, "dump", "801F0010", "10", out});
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_TRUE(readFile(out) == memory.substr(0x1F0010, 0x10));
    } else {
      EXPECT_FALSE(std::filesystem::exists(out)) << "a failed dump left an output file";
    }
  }
}

}  // namespace

namespace {

// One byte write for each 256-byte block: the number goes into address bits 8-15, so block 19
// gives 301F1300. It must stay below 256 blocks, beyond which %02X prints three digits and the
// code is no longer well formed.
std::string blockCodes(unsigned blocks) {
  std::string codes;
  for (unsigned block = 0; block < blocks; ++block) {
    char line[32];
    std::snprintf(line, sizeof line, "301F%02X00,0001\r\n", block);
    codes += line;
  }
  return codes;
}

TEST(CliProgress, CountsBlocksOnATerminalWhenThereAreMoreThanAFew) {
  TempDir dir;
  writeFile(dir.file("many.cod"), blockCodes(20));
  const CliRun run =
      runCliWithTerminalStderr({"--sim", dir.file("ram"), "set", dir.file("many.cod")});
  EXPECT_EQ(run.exitStatus, 0);
  // Carried over from one pass to the next, so every "read" line has to come before the first
  // "write" line.
  std::size_t from = 0;
  for (const char* pass : {"read", "write"}) {
    // Runs from 0 to 20 inclusive: a pass announces itself before its first block is done, which
    // makes 21 lines for 20 blocks.
    for (unsigned done = 0; done <= 20; ++done) {
      const std::string line =
          "\rzekucode-cli: " + std::string(pass) + " " + std::to_string(done) + "/20 blocks";
      const std::size_t at = run.err.find(line, from);
      ASSERT_NE(at, std::string::npos) << "no '" << line.substr(1) << "' in order:\n" << run.err;
      from = at + 1;
    }
  }
  // The line is blanked out at the end, and nothing else was said.
  EXPECT_EQ(run.err.find("zekucode-cli", from + 1), std::string::npos) << run.err;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.back(), '\r');
  // Skips the 5 characters of the last " left"; only blanks and carriage returns may follow, which
  // wipe the line from the screen.
  EXPECT_EQ(run.err.find_first_not_of(" \r", run.err.rfind(" left") + 5), std::string::npos);
  // Each line goes on with the share done and the time so far and still to go.
  EXPECT_NE(run.err.find("\rzekucode-cli: read 0/20 blocks   0%  0:00 elapsed, -:-- left"),
            std::string::npos)
      << run.err;
  // The last digit of the elapsed time is left out, since how many seconds the run takes varies.
  EXPECT_NE(run.err.find("\rzekucode-cli: write 20/20 blocks 100%  0:0"), std::string::npos);

  writeFile(dir.file("few.cod"), blockCodes(4));
  const CliRun few =
      runCliWithTerminalStderr({"--sim", dir.file("ram"), "set", dir.file("few.cod")});
  EXPECT_EQ(few.exitStatus, 0);
  EXPECT_EQ(few.err, "") << "a progress line for four blocks";
}

// -q, before or after the command: no progress line on a terminal and no notes; errors are
// still said.
TEST(CliProgress, QuietLeavesOutProgressAndNotesButNotErrors) {
  TempDir dir;
  writeFile(dir.file("many.cod"), blockCodes(20));
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{"--sim", dir.file("ram"), "-q", "set", dir.file("many.cod")},
        std::vector<std::string>{"--sim", dir.file("ram"), "set", dir.file("many.cod"), "-q"}}) {
    // Twenty blocks on a terminal is the setting in which the test above gets its progress lines,
    // so an empty stderr here is the work of -q.
    const CliRun run = runCliWithTerminalStderr(line);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
  }
  writeFile(dir.file("blank.cod"), "801F1234 1234\r\n");
  // The run without -q shows that this conversion does give a note. Without it, the empty stderr
  // of the quiet run would prove nothing.
  const CliRun noisy = runCli({"convert", dir.file("blank.cod"), dir.file("out.cod")});
  EXPECT_EQ(noisy.err, "zekucode-cli: convert: 1 line rewritten\n");
  const CliRun quiet = runCli({"-q", "convert", dir.file("blank.cod"), dir.file("out2.cod")});
  EXPECT_EQ(quiet.exitStatus, 0);
  EXPECT_EQ(quiet.err, "");
  // Quiet must silence only the note: the file is still written, with the blank between address
  // and value turned into a comma.
  EXPECT_EQ(readFile(dir.file("out2.cod")), "801F1234,1234\r\n");
  const CliRun failed = runCli({"-q", "parse", dir.file("missing.cod")});
  EXPECT_EQ(failed.exitStatus, 66);
  EXPECT_NE(failed.err.find("missing.cod"), std::string::npos) << failed.err;
}

}  // namespace
