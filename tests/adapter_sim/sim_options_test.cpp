// Fault names, the memory file and the environment set-up of the -sim programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "adapter_link/command_protocol.h"
#include "adapter_link/nibble_link.h"
#include "adapter_link/port_device.h"
#include "adapter_sim/virtual_adapter.h"
#include "common/app_state.h"
#include "tests/adapter_sim/sim_fixture.h"

namespace {

using Kind = SimFault::Kind;
// The count a fault gets when its text names none. The value is reserved for that, so the largest
// count that can be written out is one less, 4294967294.
constexpr std::uint32_t kUnlimited = 0xFFFFFFFFu;

// A text that must be accepted, with the kind and count it has to produce.
struct FaultNameCase {
  const char* text;
  Kind kind;
  std::uint32_t count;
};

class FaultName : public ::testing::TestWithParam<FaultNameCase> {};

TEST_P(FaultName, Parses) {
  const FaultNameCase c = GetParam();
  SimFault fault;
  // Starting from another kind shows that the parser sets the field even when the result is None.
  fault.kind = Kind::Stuck;  // overwritten
  std::string error;
  ASSERT_TRUE(parseSimFault(c.text, fault, error)) << c.text << ": " << error;
  EXPECT_EQ(fault.kind, c.kind) << c.text;
  EXPECT_EQ(fault.count, c.count) << c.text;
}

// An explicit zero stays zero and is not taken as "no count given": read-sum:0 gives 0, plain
// read-sum gives kUnlimited. Empty text means the same as "none".
INSTANTIATE_TEST_SUITE_P(
    Names, FaultName,
    ::testing::Values(FaultNameCase{"", Kind::None, kUnlimited},
                      FaultNameCase{"none", Kind::None, kUnlimited},
                      FaultNameCase{"silent", Kind::Silent, kUnlimited},
                      FaultNameCase{"stuck", Kind::Stuck, kUnlimited},
                      FaultNameCase{"status-ff", Kind::StatusAllOnes, kUnlimited},
                      FaultNameCase{"bad-preamble", Kind::BadPreamble, kUnlimited},
                      FaultNameCase{"bad-preamble:3", Kind::BadPreamble, 3},
                      FaultNameCase{"read-sum", Kind::ReadChecksum, kUnlimited},
                      FaultNameCase{"read-sum:0", Kind::ReadChecksum, 0},
                      FaultNameCase{"write-sum:12", Kind::WriteChecksum, 12},
                      FaultNameCase{"no-game", Kind::NoGame, kUnlimited},
                      FaultNameCase{"break:0", Kind::LinkBreak, 0},
                      FaultNameCase{"break:4294967294", Kind::LinkBreak, 4294967294u},
                      FaultNameCase{"write-drop:2", Kind::WriteDrop, 2}),
    [](const auto& testCase) { return caseName(testCase.param.text); });

// getenv returns null for a variable that isn't set, so a null text has to count as no fault
// rather than as an error.
TEST(FaultName, NullIsNoFault) {
  SimFault fault;
  fault.kind = Kind::Silent;
  std::string error;
  ASSERT_TRUE(parseSimFault(nullptr, fault, error));
  EXPECT_EQ(fault.kind, Kind::None);
}

// A text that must be refused, with a part of the message that tells which rule it broke.
struct BadNameCase {
  const char* text;
  const char* messagePart;
};

class BadFaultName : public ::testing::TestWithParam<BadNameCase> {};

TEST_P(BadFaultName, IsRefusedNamingTheText) {
  const BadNameCase c = GetParam();
  SimFault fault;
  // A kind that none of the refused texts could leave by accident as None, so a partial result
  // would be noticed below.
  fault.kind = Kind::NoGame;
  std::string error;
  EXPECT_FALSE(parseSimFault(c.text, fault, error));
  // The text is quoted in the message, which makes a stray blank visible, as in 'stuck '.
  EXPECT_NE(error.find(std::string("'") + c.text + "'"), std::string::npos) << error;
  EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
  EXPECT_EQ(fault.kind, Kind::NoGame) << "left as it was";
}

// Counts are plain digits only: a sign, a leading blank or a trailing letter is refused, though
// the C number functions would accept the first two. 4294967295 fits 32 bits but is the reserved
// kUnlimited, and 99999999999 doesn't fit. Kinds are case-sensitive, and some insist on a count
// while others forbid one.
INSTANTIATE_TEST_SUITE_P(
    Names, BadFaultName,
    ::testing::Values(
        BadNameCase{"slient", "unknown fault"}, BadNameCase{"Silent", "unknown fault"},
        BadNameCase{"silent:1", "takes no count"}, BadNameCase{"no-game:2", "takes no count"},
        BadNameCase{"break", "needs a count, as in break:1"},
        BadNameCase{"write-drop", "needs a count, as in write-drop:1"},
        BadNameCase{"break:", "bad count"}, BadNameCase{"break:-1", "bad count"},
        BadNameCase{"read-sum:2x", "bad count"}, BadNameCase{"read-sum: 2", "bad count"},
        BadNameCase{"break:+7", "bad count"}, BadNameCase{"write-sum:4294967295", "bad count"},
        BadNameCase{"bad-preamble:99999999999", "bad count"},
        BadNameCase{"stuck ", "unknown fault"}),
    [](const auto& testCase) { return caseName(testCase.param.text); });

// A scratch file of the test's own, removed at the end.
class MemoryFile : public ::testing::Test {
 protected:
  // Only chooses the path and makes sure nothing is there; a test that needs a file writes it
  // itself.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    for (char& ch : name) {
      // Parameterized names such as OtherSizeIsRefusedAndLeftAlone/bytes100 would otherwise point
      // into a missing directory.
      if (ch == '/') ch = '-';
    }
    path = std::filesystem::temp_directory_path() /
           ("zekucode-sim-" + std::to_string(::getpid()) + "-" + name + ".ram");
    // Process ids are reused, so a file left by a crashed run could turn up under the same name
    // and spoil the missing-file test.
    std::filesystem::remove(path);
  }
  void TearDown() override { std::filesystem::remove(path); }

  // Replaces what the file held, and closes it on return, so an adapter attached next sees the
  // full content.
  void writeFile(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Opens the file anew on each call and so sees what is in it now, including writes by an adapter
  // that is still attached.
  std::vector<std::uint8_t> readFile() const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static std::vector<std::uint8_t> pattern() {
    std::vector<std::uint8_t> bytes(kMemoryImageSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // i * 7 alone repeats every 256 bytes, which would make all blocks equal; i >> 11 adds one
      // more for each 2048 bytes. Offset 0x1234 gives 32620 + 2, of which the low byte is 0x6E.
      // Neighbouring blocks inside one 2048-byte stretch are still alike.
      bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11));
    }
    return bytes;
  }

  std::filesystem::path path;
};

TEST_F(MemoryFile, MissingFileIsCreatedZeroFilled) {
  VirtualAdapter adapter;
  // A mark that must vanish: attaching loads memory from the new file and doesn't save the old
  // memory into it.
  adapter.memory()[5] = 0x55;
  std::string error;
  ASSERT_TRUE(adapter.attachMemoryFile(path.string().c_str(), error)) << error;
  const auto file = readFile();
  EXPECT_EQ(file, std::vector<std::uint8_t>(kMemoryImageSize, 0));
  EXPECT_EQ(adapter.memory()[5], 0) << "memory is what the file holds";
}

TEST_F(MemoryFile, ExistingImageIsLoaded) {
  writeFile(pattern());
  VirtualAdapter adapter;
  std::string error;
  ASSERT_TRUE(adapter.attachMemoryFile(path.string().c_str(), error)) << error;
  EXPECT_EQ(std::vector<std::uint8_t>(adapter.memory(), adapter.memory() + kMemoryImageSize),
            pattern());
}

// The parameter is the file's size in bytes.
class MemoryFileSize : public MemoryFile, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MemoryFileSize, OtherSizeIsRefusedAndLeftAlone) {
  std::vector<std::uint8_t> content(GetParam());
  // Counting from 1 keeps the first bytes nonzero, so a file that was cleared or padded with zeros
  // would not pass as untouched.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i + 1);
  writeFile(content);
  VirtualAdapter adapter;
  adapter.memory()[0] = 0x42;
  std::string error;
  EXPECT_FALSE(adapter.attachMemoryFile(path.string().c_str(), error));
  // The message gives both the size found and the size needed, 2097152, which is 8192 blocks of
  // 256 bytes.
  EXPECT_NE(error.find(std::to_string(GetParam()) + " bytes"), std::string::npos) << error;
  EXPECT_NE(error.find("2097152"), std::string::npos) << error;
  EXPECT_EQ(readFile(), content);
  // A refused file must not leave memory half replaced or cleared.
  EXPECT_EQ(adapter.memory()[0], 0x42) << "memory kept";
}

// Size 0 matters on its own: an empty file exists and is refused, while a missing one is created.
// The last two sizes miss the right one by a single byte on either side.
INSTANTIATE_TEST_SUITE_P(Sizes, MemoryFileSize,
                         ::testing::Values(std::size_t{0}, std::size_t{100}, kMemoryImageSize - 1,
                                           kMemoryImageSize + 1),
                         [](const auto& testCase) {
                           return "bytes" + std::to_string(testCase.param);
                         });

TEST_F(MemoryFile, DirectoryIsRefused) {
  std::filesystem::create_directory(path);
  VirtualAdapter adapter;
  std::string error;
  EXPECT_FALSE(adapter.attachMemoryFile(path.string().c_str(), error));
  EXPECT_FALSE(error.empty());
  // Throws if the directory isn't empty, so the test also fails if the attempt left something
  // inside.
  std::filesystem::remove(path);
}

TEST_F(MemoryFile, MissingDirectoryIsAClearError) {
  // The parent directory was never made. Attaching creates a missing file but not the directories
  // leading to it.
  const auto inside = path / "ram.bin";
  VirtualAdapter adapter;
  std::string error;
  EXPECT_FALSE(adapter.attachMemoryFile(inside.string().c_str(), error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

// Each accepted block write is in the file the moment its frame ends; a refused one never is.
TEST_F(MemoryFile, WritesGoThroughAtOnce) {
  writeFile(pattern());
  // This fixture doesn't derive from SimTest, so the link's global state has to be reset here.
  std::memset(&appState, 0, sizeof appState);
  VirtualAdapter adapter;
  std::string error;
  ASSERT_TRUE(adapter.attachMemoryFile(path.string().c_str(), error)) << error;
  // The order is fixed: install the device, select its port, then sync, and only then send block
  // commands.
  usePortDevice(&adapter);
  selectPort(0x378);
  ASSERT_EQ(syncAdapter(), 0);

  std::vector<std::uint8_t> block(256);
  // Runs from 0xFF down to 0x00, so bytes out of order or shifted by one would show.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0xFF - i);
  // The command takes a console address: 0x80000000 plus offset 0x1FFF00, the last block of
  // memory.
  ASSERT_EQ(writeBlock(block.data(), 256, 0x801FFF00), 0);
  auto expected = pattern();
  std::copy(block.begin(), block.end(), expected.begin() + 0x1FFF00);
  EXPECT_EQ(readFile(), expected) << "visible before the exit command";

  SimFault refuse;
  refuse.kind = Kind::WriteChecksum;
  adapter.setFault(refuse);
  const std::vector<std::uint8_t> other(256, 0xAA);
  // A refused block gives 1, where an accepted one gives 0. The conversation stays open, and the
  // exit command below still works.
  EXPECT_EQ(writeBlock(other.data(), 256, 0x80000000), 1);
  EXPECT_EQ(readFile(), expected);
  EXPECT_EQ(exitCommandMode(), 0);
  // The adapter is a local variable, so the link must let go of it before it is destroyed.
  usePortDevice(nullptr);
}

// The file is the console's memory: what another process writes there is what the next block
// read returns, and each acknowledged write is there before the next conversation.
TEST_F(MemoryFile, BlockReadsComeFromTheFileAsItIsNow) {
  writeFile(pattern());
  std::memset(&appState, 0, sizeof appState);
  VirtualAdapter adapter;
  std::string error;
  ASSERT_TRUE(adapter.attachMemoryFile(path.string().c_str(), error)) << error;
  {
    // Opened for both reading and writing, because output alone would truncate the file. The scope
    // closes the stream, so the two bytes are in the file before the block is read.
    std::fstream other(path, std::ios::binary | std::ios::in | std::ios::out);
    other.seekp(0x1234);
    other.write("\x5A\xA5", 2);
  }
  usePortDevice(&adapter);
  selectPort(0x378);
  ASSERT_EQ(syncAdapter(), 0);
  std::uint8_t block[256];
  // Block 0x12 starts at 0x1200, so offset 0x1234 of the file is byte 0x34 of the buffer.
  ASSERT_EQ(readBlock(block, 256, 0x80001200), 0);
  EXPECT_EQ(block[0x34], 0x5A);
  EXPECT_EQ(block[0x35], 0xA5);
  // The byte after the two changed ones still has its old value, so the rest of the block was not
  // disturbed.
  EXPECT_EQ(block[0x36], pattern()[0x1236]);
  EXPECT_EQ(exitCommandMode(), 0);
  usePortDevice(nullptr);
}

// Two adapters on one file take turns run by run, as two processes do: the second waits its
// time and is refused with the file named, then has it once the first lets go.
TEST_F(MemoryFile, ExclusiveUseIsOneAdapterAtATime) {
  writeFile(pattern());
  VirtualAdapter first;
  VirtualAdapter second;
  std::string error;
  // Both attach before either begins exclusive use: attaching alone doesn't keep the other out.
  ASSERT_TRUE(first.attachMemoryFile(path.string().c_str(), error)) << error;
  ASSERT_TRUE(second.attachMemoryFile(path.string().c_str(), error)) << error;

  // A wait of 0 asks once and returns at once with the answer.
  ASSERT_TRUE(first.beginExclusiveUse(0x378, 0));
  // The steady clock doesn't jump when the system time is changed. Only the lower bound is
  // checked, since a busy machine may take longer.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.beginExclusiveUse(0x378, 300));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300));
  EXPECT_NE(std::string(second.failureReason())
                .find("another process is using the memory file " + path.string()),
            std::string::npos)
      << second.failureReason();

  first.endExclusiveUse();
  EXPECT_TRUE(second.beginExclusiveUse(0x378, 0));
  // The exclusion works in both directions, whichever adapter attached first.
  EXPECT_FALSE(first.beginExclusiveUse(0x378, 0));
  second.endExclusiveUse();
  EXPECT_TRUE(first.beginExclusiveUse(0x378, 0));
  first.endExclusiveUse();

  VirtualAdapter memoryOnly;
  EXPECT_TRUE(memoryOnly.beginExclusiveUse(0x378, 0)) << "nothing to share without a file";
  memoryOnly.endExclusiveUse();
}

// The environment as the -sim programs see it; restored after each case.
class SimEnvironment : public MemoryFile {
 protected:
  // Environment variables belong to the whole process and would carry over into later tests. gtest
  // runs this after a failed assertion too, so the link doesn't keep pointing at an adapter that
  // lived in the test body.
  void TearDown() override {
    ::unsetenv("ZEKUCODE_SIM_RAM");
    ::unsetenv("ZEKUCODE_SIM_FAULT");
    usePortDevice(nullptr);
    MemoryFile::TearDown();
  }
};

// Both variables are cleared first, so settings in the shell that starts the tests have no
// influence.
TEST_F(SimEnvironment, NothingSetGivesAHealthyAdapterWithMemoryOnly) {
  ::unsetenv("ZEKUCODE_SIM_RAM");
  ::unsetenv("ZEKUCODE_SIM_FAULT");
  std::string error;
  const std::unique_ptr<VirtualAdapter> adapter = makeVirtualAdapterFromEnvironment(error);
  ASSERT_NE(adapter, nullptr) << error;
  EXPECT_TRUE(adapter->claim(0x378));
  EXPECT_EQ(adapter->memory()[0x1234], 0);
}

TEST_F(SimEnvironment, TakesTheFileAndTheFault) {
  writeFile(pattern());
  ::setenv("ZEKUCODE_SIM_RAM", path.string().c_str(), 1);
  ::setenv("ZEKUCODE_SIM_FAULT", "no-game", 1);
  std::string error;
  const std::unique_ptr<VirtualAdapter> adapter = makeVirtualAdapterFromEnvironment(error);
  ASSERT_NE(adapter, nullptr) << error;
  // A nonzero byte of the pattern, so it can't be confused with the zero of an adapter without a
  // file.
  EXPECT_EQ(adapter->memory()[0x1234], pattern()[0x1234]);

  std::memset(&appState, 0, sizeof appState);
  usePortDevice(adapter.get());
  selectPort(0x378);
  // The sync still works under no-game; the fault shows in the exit command, whose 1 proves that
  // the variable reached the adapter.
  ASSERT_EQ(syncAdapter(), 0);
  EXPECT_EQ(exitCommandMode(), 1);
}

// With wrongSizeFile false the memory path names a file that doesn't exist, which is acceptable,
// so the fault text is the only thing wrong.
struct BadEnvironmentCase {
  const char* what;
  const char* fault;
  bool wrongSizeFile;
  const char* messagePart;
};

class BadSimEnvironment : public SimEnvironment,
                          public ::testing::WithParamInterface<BadEnvironmentCase> {};

TEST_P(BadSimEnvironment, GivesNoAdapterAndSaysWhy) {
  const BadEnvironmentCase c = GetParam();
  if (c.wrongSizeFile) writeFile(std::vector<std::uint8_t>(10, 1));
  ::setenv("ZEKUCODE_SIM_RAM", path.string().c_str(), 1);
  ::setenv("ZEKUCODE_SIM_FAULT", c.fault, 1);
  std::string error;
  EXPECT_EQ(makeVirtualAdapterFromEnvironment(error), nullptr);
  EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
  // The content is checked only where the test wrote it: a refused file keeps its ten bytes.
  if (c.wrongSizeFile) {
    EXPECT_EQ(readFile(), std::vector<std::uint8_t>(10, 1));
  }
}

// The two size rows use an empty fault text, which is valid, so their error can only come from the
// file. They share one set-up and look for different parts of the same message: the variable's
// name and the size found.
INSTANTIATE_TEST_SUITE_P(Settings, BadSimEnvironment,
                         ::testing::Values(BadEnvironmentCase{"unknown fault", "jammed", false,
                                                              "ZEKUCODE_SIM_FAULT: unknown fault "
                                                              "'jammed'"},
                                           BadEnvironmentCase{"wrong size file names the variable",
                                                              "", true, "ZEKUCODE_SIM_RAM="},
                                           BadEnvironmentCase{"wrong size file gives its size", "",
                                                              true, "10 bytes"}),
                         [](const auto& testCase) { return caseName(testCase.param.what); });

}  // namespace
