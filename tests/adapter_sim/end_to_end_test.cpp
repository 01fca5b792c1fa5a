// CODE SET end to end on the virtual adapter: code text, read pass, codes, write pass, and
// what console memory (and its file) holds afterwards, healthy and under every fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "adapter_link/image_transfer.h"
#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "tests/adapter_sim/sim_fixture.h"

namespace {

// Runs short code texts through parse, read pass, code application and write pass against the
// simulated adapter, then compares console memory with a copy taken beforehand and changed by
// hand. The steps share the global appState: the parsed text decides which blocks are read, the
// codes work on the image those reads fill, and the write pass sends these blocks back. Statuses
// reported on the way collect in this vector, which outlives a test and so has to be cleared in
// each SetUp. The fault and latency suites also keep console memory in a file and compare both.
std::vector<StatusCode> reports;
// Appends rather than overwrites, so a status reported twice leaves two entries and fails the
// checks for exactly one report.
void recordReport(StatusCode code) {
  reports.push_back(code);
}

struct CodeSetResult {
  StatusCode read;
  StatusCode write;  // 0 when the write pass did not run
};

// The CODE SET sequence without a window: the front end adds only the control texts.
CodeSetResult codeSet(const char* text) {
  // Blocks marked by an earlier run in the same test would otherwise be transferred again and
  // upset the block counts.
  std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
  // The last byte of codeText is never written here; it stays the zero that the fixture's memset
  // put there and so ends even a text that fills the buffer. For a shorter text strncpy pads with
  // zeros, which wipes the rest of a previous one.
  std::strncpy(appState.codeText, text, sizeof appState.codeText - 1);
  // Has to be the address the fixture's adapter was built with, since it refuses a claim for
  // another port.
  appState.portBase = 0x378;
  parseCodeText();
  CodeSetResult result{readDirtyBlocks(recordReport), 0};
  // Codes need the console's present bytes in the image: an AND or a comparison depends on them,
  // and the write pass sends whole 256-byte blocks. After a failed read pass the image can't be
  // relied on, so nothing is applied or written.
  if (result.read == 0) {
    applyCodes();
    result.write = writeDirtyBlocks(recordReport);
  }
  return result;
}

using Change = std::pair<std::uint32_t, std::uint8_t>;  // image offset, byte

// One row of the healthy suite. A 16-bit value takes two Change entries, low byte first:
// 801F1234,1234 gives 0x34 at 0x1F1234 and 0x12 at 0x1F1235.
struct CodeCase {
  const char* what;
  const char* text;
  std::vector<Change> before;  // console bytes set up first
  std::vector<Change> after;   // the bytes the codes change
  // Counts blocks touched by an address in the text, even when no byte changes: a failed
  // comparison still costs one block.
  std::uint32_t blocks;        // dirty blocks
};

class CodeSet : public SimTest, public ::testing::WithParamInterface<CodeCase> {
 protected:
  // The base must run first, as it zeroes appState and creates the adapter the test body uses.
  void SetUp() override {
    SimTest::SetUp();
    reports.clear();
  }
};

// Console memory afterwards is the memory before with exactly the codes' changes, which
// also means that no byte outside the dirty blocks moved.
TEST_P(CodeSet, ConsoleMemoryBecomesWhatTheCodesProduce) {
  const CodeCase& c = GetParam();
  fillConsoleMemory();
  // Set after the fill, which overwrites the whole memory.
  for (const Change& b : c.before) adapter->memory()[b.first] = b.second;
  // A copy taken before the run, so later writes by the adapter can't leak into the expectation.
  auto expected = consoleMemory();
  for (const Change& b : c.after) expected[b.first] = b.second;

  const CodeSetResult result = codeSet(c.text);
  EXPECT_EQ(result.read, 0) << c.what;
  EXPECT_EQ(result.write, 0) << c.what;
  // A successful pass makes no report at all, not even one of status 0.
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(consoleMemory(), expected) << c.what;

  std::uint32_t dirty = 0;
  for (std::size_t b = 0; b < kBlockCount; ++b) {
    if (appState.dirtyBlockMap[b] == 0) continue;
    ++dirty;
    // Only dirty blocks can be compared: the read pass did not fetch the others, so their part of
    // the image says nothing about the console.
    EXPECT_EQ(std::memcmp(appState.memoryImage + b * kBlockSize, adapter->memory() + b * kBlockSize,
                          kBlockSize),
              0)
        << "image and console differ in block " << b;
  }
  EXPECT_EQ(dirty, c.blocks);
  EXPECT_EQ(adapter->completedBlockReads(), c.blocks);
  EXPECT_EQ(adapter->completedBlockWrites(), c.blocks);
  // One exit command for each block read and one for each block written: two dirty blocks make
  // four.
  EXPECT_EQ(adapter->exitCommands(), 2 * c.blocks);
  EXPECT_EQ(adapter->protocolErrors(), 0u);
}

// Rows with arithmetic worth tracing: 801FFFFF has an odd address, so BEEF lands on the pair
// 0x1FFFFE and 0x1FFFFF. The OR row combines 0x8001 with 0x0FF0 into 0x8FF1, stored as F1, 8F. The
// repeater writes four bytes 0x10 apart from 0x1F00F0, so the first is in block 0x1F00 and the
// other three in 0x1F01. A text of comment lines marks no block, and both passes then succeed
// without traffic.
INSTANTIATE_TEST_SUITE_P(
    Codes, CodeSet,
    ::testing::Values(
        CodeCase{"help example",
                 "801F1234,1234 test1\r\n301F1233,0012 test2\r\n",
                 {},
                 {{0x1F1234, 0x34}, {0x1F1235, 0x12}, {0x1F1233, 0x12}},
                 1},
        CodeCase{"first and last block",
                 "30000000,00AB\r\n801FFFFF,BEEF\r\n",
                 {},
                 {{0x000000, 0xAB}, {0x1FFFFE, 0xEF}, {0x1FFFFF, 0xBE}},
                 2},
        CodeCase{"comparison holds",
                 "D01F1234,1234 comment\r\n801F1238,4321 comment\r\n",
                 {{0x1F1234, 0x34}, {0x1F1235, 0x12}},
                 {{0x1F1238, 0x21}, {0x1F1239, 0x43}},
                 1},
        CodeCase{"comparison fails",
                 "D01F1234,1234 comment\r\n801F1238,4321 comment\r\n",
                 {{0x1F1234, 0x35}, {0x1F1235, 0x12}},
                 {},
                 1},
        CodeCase{"AND and OR",
                 "31001001,000F\r\n82002000,0FF0\r\n",
                 {{0x1000, 0xFF}, {0x1001, 0xFF}, {0x2000, 0x01}, {0x2001, 0x80}},
                 {{0x1001, 0x0F}, {0x2000, 0xF1}, {0x2001, 0x8F}},
                 2},
        CodeCase{"repeater over a block boundary",
                 "50000410,0000\r\n301F00F0,0001\r\n",
                 {},
                 {{0x1F00F0, 0x01}, {0x1F0100, 0x01}, {0x1F0110, 0x01}, {0x1F0120, 0x01}},
                 2},
        CodeCase{"blocks in any order",
                 "30000510,0005\r\n30000210,0002\r\n30100000,0010\r\n",
                 {},
                 {{0x000510, 0x05}, {0x000210, 0x02}, {0x100000, 0x10}},
                 3},
        CodeCase{"comment lines only", "#801F1234,4321\r\n#30000000,0001\r\n", {}, {}, 0}),
    [](const auto& testCase) { return caseName(testCase.param.what); });

// One console memory file for the fault cases: a failed pass must leave it alone as well.
class FaultRun : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    reports.clear();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    // Names of parameterized tests contain a slash, which would make the file name a path into a
    // directory that doesn't exist.
    for (char& ch : name) {
      if (ch == '/') ch = '-';
    }
    // Process id and test name together keep test processes running at the same time off each
    // other's files.
    path = std::filesystem::temp_directory_path() /
           ("zekucode-e2e-" + std::to_string(::getpid()) + "-" + name + ".ram");
    std::filesystem::remove(path);
    fillConsoleMemory();
    initial = consoleMemory();
    {
      // The inner scope closes the stream, so the bytes are flushed before the adapter opens the
      // file.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(initial.data()),
                static_cast<std::streamsize>(initial.size()));
    }
    adapter->memory()[0] ^= 0xFF;  // the file, not this, must become console memory
    std::string error;
    // A fatal failure here makes gtest skip the test body but still run TearDown, so the file is
    // removed either way.
    ASSERT_TRUE(adapter->attachMemoryFile(path.string().c_str(), error)) << error;
    ASSERT_EQ(consoleMemory(), initial);
    ASSERT_EQ(fileBytes(), initial);
  }
  void TearDown() override {
    SimTest::TearDown();
    std::filesystem::remove(path);
  }

  std::vector<std::uint8_t> fileBytes() const {
    // A file that can't be opened yields an empty vector, which fails the comparison with a full
    // image.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Block 0 and block 0x1F12 of this text, each with its change.
  static constexpr const char* kText = "30000010,0055\r\n801F1234,BEEF\r\n";
  // Expected memory after a run of kText in which either block may have failed to arrive. The
  // halfword BEEF is stored low byte first.
  std::vector<std::uint8_t> withChanges(bool firstBlock, bool secondBlock) const {
    auto bytes = initial;
    if (firstBlock) bytes[0x10] = 0x55;
    if (secondBlock) {
      bytes[0x1F1234] = 0xEF;
      bytes[0x1F1235] = 0xBE;
    }
    return bytes;
  }

  std::filesystem::path path;
  std::vector<std::uint8_t> initial;
};

// One fault and its outcome. When read is not 0 the write pass doesn't run, so write stays 0 and
// both block flags are false.
struct FaultCase {
  const char* fault;
  bool inWritePass;  // set between the passes, else before the read pass
  StatusCode read;
  StatusCode write;
  bool firstBlockWritten;
  bool secondBlockWritten;
};

class FaultStatus : public FaultRun, public ::testing::WithParamInterface<FaultCase> {};

// Every fault gives its StatusCode, reported exactly once; a failed read pass changes no
// byte of console memory or its file; the next CODE SET on a healed adapter succeeds.
TEST_P(FaultStatus, YieldsItsStatusOnce) {
  // Repeats the steps of codeSet by hand, because a fault for the write pass has to be set after
  // the read pass has succeeded.
  const FaultCase c = GetParam();
  SimFault fault;
  std::string error;
  ASSERT_TRUE(parseSimFault(c.fault, fault, error)) << error;
  if (!c.inWritePass) adapter->setFault(fault);

  std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
  std::strncpy(appState.codeText, kText, sizeof appState.codeText - 1);
  appState.portBase = 0x378;
  parseCodeText();
  const StatusCode read = readDirtyBlocks(recordReport);
  EXPECT_EQ(read, c.read) << c.fault;
  StatusCode write = 0;
  if (read == 0) {
    applyCodes();
    if (c.inWritePass) adapter->setFault(fault);
    write = writeDirtyBlocks(recordReport);
  }
  EXPECT_EQ(write, c.write) << c.fault;

  const StatusCode failure = read != 0 ? read : write;
  if (failure == 0) {
    EXPECT_TRUE(reports.empty()) << c.fault;
  } else {
    // Comparing with a one-element vector checks the code and the number of reports at once.
    EXPECT_EQ(reports, std::vector<StatusCode>{failure}) << c.fault;
  }
  const auto expected = withChanges(c.firstBlockWritten, c.secondBlockWritten);
  EXPECT_EQ(consoleMemory(), expected) << c.fault;
  // Memory and file are checked separately, as a write could reach one and not the other.
  EXPECT_EQ(fileBytes(), expected) << c.fault << ": memory file";

  // The same adapter goes on with the fault removed, so anything a broken conversation left
  // behind, on either side, would show in the next run.
  adapter->setFault(SimFault{});
  reports.clear();
  const CodeSetResult healed = codeSet(kText);
  EXPECT_EQ(healed.read, 0) << c.fault << ": next CODE SET";
  EXPECT_EQ(healed.write, 0) << c.fault << ": next CODE SET";
  EXPECT_EQ(consoleMemory(), withChanges(true, true)) << c.fault;
}

// Neighbouring counts mark the retry limits: nine bad sums in a row are overcome and ten are not,
// for reads and writes alike, and 29 bad preambles are overcome but 30 are not. A failed write
// pass is not rolled back: with no-game or break:276 the first block is already changed when the
// pass fails. A read-sum fault does not disturb the write pass.
INSTANTIATE_TEST_SUITE_P(Faults, FaultStatus,
                         ::testing::Values(FaultCase{"none", false, 0, 0, true, true},
                                           FaultCase{"silent", false, -1, 0, false, false},
                                           FaultCase{"stuck", false, -4, 0, false, false},
                                           FaultCase{"status-ff", false, -4, 0, false, false},
                                           FaultCase{"bad-preamble", false, -4, 0, false, false},
                                           FaultCase{"bad-preamble:29", false, 0, 0, true, true},
                                           FaultCase{"bad-preamble:30", false, -4, 0, false, false},
                                           FaultCase{"read-sum", false, -4, 0, false, false},
                                           FaultCase{"read-sum:9", false, 0, 0, true, true},
                                           FaultCase{"read-sum:10", false, -4, 0, false, false},
                                           FaultCase{"no-game", false, -3, 0, false, false},
                                           FaultCase{"break:0", false, -4, 0, false, false},
                                           FaultCase{"break:100", false, -4, 0, false, false},
                                           FaultCase{"break:276", false, -2, 0, false, false},
                                           FaultCase{"break:279", false, -2, 0, false, false},
                                           FaultCase{"silent", true, 0, -1, false, false},
                                           FaultCase{"stuck", true, 0, -5, false, false},
                                           FaultCase{"status-ff", true, 0, -5, false, false},
                                           FaultCase{"bad-preamble", true, 0, -5, false, false},
                                           FaultCase{"write-sum", true, 0, -5, false, false},
                                           FaultCase{"write-sum:9", true, 0, 0, true, true},
                                           FaultCase{"write-sum:10", true, 0, -5, false, false},
                                           FaultCase{"read-sum", true, 0, 0, true, true},
                                           FaultCase{"no-game", true, 0, -3, true, false},
                                           FaultCase{"break:0", true, 0, -5, false, false},
                                           FaultCase{"break:100", true, 0, -5, false, false},
                                           FaultCase{"break:276", true, 0, -2, true, false},
                                           // Acknowledged with the right sum, so the pass
                                           // succeeds; only that one block stays as it was.
                                           FaultCase{"write-drop:1", true, 0, 0, false, true},
                                           FaultCase{"write-drop:2", true, 0, 0, true, false}),
                         [](const auto& testCase) {
                           // The pass belongs in the name because faults such as "silent" occur in
                           // both, and gtest needs unique names.
                           return caseName(testCase.param.fault) +
                                  (testCase.param.inWritePass ? "_in_write_pass" : "_in_read_pass");
                         });

// Delays are counted in status reads, not time: raise before the adapter's line comes up, drop
// before it falls again.
struct LatencyCase {
  std::uint32_t raise;
  std::uint32_t drop;
  StatusCode read;
};

class Latency : public FaultRun, public ::testing::WithParamInterface<LatencyCase> {};

// The PC waits 8192 status reads (16384 for a first probe or "G"): an adapter within that
// is as good as an instant one, one beyond it fails the pass and changes nothing.
TEST_P(Latency, WithinThePollCountWorksBeyondItFails) {
  const LatencyCase c = GetParam();
  adapter->setLatency(c.raise, c.drop);
  // One byte in one block is enough, since the delay applies to each exchange.
  const CodeSetResult result = codeSet("301F1234,0077\r\n");
  EXPECT_EQ(result.read, c.read);
  auto expected = initial;
  if (c.read == 0) {
    EXPECT_EQ(result.write, 0);
    EXPECT_TRUE(reports.empty());
    expected[0x1F1234] = 0x77;
  } else {
    EXPECT_EQ(reports, std::vector<StatusCode>{c.read});
  }
  EXPECT_EQ(consoleMemory(), expected);
  EXPECT_EQ(fileBytes(), expected);
}

// With raise 8191 the line is up on read 8192, just in time; 8192 is one read too late. The limit
// for drop lies one higher, at 8192. A raise of 8192 still passes the longer first probe and fails
// later with -4, while 60000 exceeds the probe's 16384 as well and gives -1.
INSTANTIATE_TEST_SUITE_P(Reads, Latency,
                         ::testing::Values(LatencyCase{0, 0, 0}, LatencyCase{8191, 0, 0},
                                           LatencyCase{0, 8192, 0}, LatencyCase{8191, 8192, 0},
                                           LatencyCase{8192, 0, -4}, LatencyCase{0, 8193, -4},
                                           LatencyCase{60000, 0, -1}),
                         [](const auto& testCase) {
                           return "raise" + std::to_string(testCase.param.raise) + "_drop" +
                                  std::to_string(testCase.param.drop);
                         });

}  // namespace
