// zekucode-cli --sim and its memory file under faults: a full disk, and other processes on the
// same file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_process.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kLongWait = 120s;
constexpr long kOneMebibyte = 1 << 20;

bool errHas(const TempDir& dir, const std::string& text) {
  return readFile(dir.file("err")).find(text) != std::string::npos;
}

std::size_t filesIn(const TempDir& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++count;
  }
  return count;
}

// A missing memory file on a disk that fills up half-way is not left half-made: nothing is
// left at all, and once there is room the file is made whole.
TEST(CliMemoryFile, CreationOnAFullDiskLeavesNothingBehind) {
  TempDir dir;
  ChildSetup fullDisk;
  fullDisk.fileSizeLimitBytes = kOneMebibyte;
  const CliRun refused = runCli({"--sim", dir.file("ram"), "check"}, fullDisk);
  EXPECT_EQ(refused.exitStatus, 73) << refused.err;
  EXPECT_NE(refused.err.find("cannot fill it with 2097152 zero bytes"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("ram")));
  EXPECT_EQ(filesIn(dir), 0u) << "a temporary file was left";

  const CliRun made = runCli({"--sim", dir.file("ram"), "check"});
  EXPECT_EQ(made.exitStatus, 0) << made.err;
  EXPECT_TRUE(readFile(dir.file("ram")) == std::string(kConsoleBytes, '\0'));
}

// A block write the disk refused is refused on the wire (WRITE DATA SUM ERR) and never reaches
// the file, not even once there is room again and later blocks are written.
TEST(CliMemoryFile, RefusedBlockNeverReachesTheFileLater) {
  TempDir dir;
  writeFile(dir.file("ram"), std::string(kConsoleBytes, '\0'));
  writeFile(dir.file("codes.cod"), "30180000,0055\r\n");  // past the first mebibyte
  ChildSetup fullDisk;
  fullDisk.fileSizeLimitBytes = kOneMebibyte;
  const pid_t child =
      startCli({"--sim", dir.file("ram"), "-v", "set", dir.file("codes.cod"), "--every", "1"},
               dir.file("out"), dir.file("err"), fullDisk);
  const bool refused =
      waitUntil([&] { return errHas(dir, "block 80180000: WRITE DATA SUM ERR"); }, kLongWait);

  // Room again, and a block below the limit to write.
  rlimit unlimited = {};
  getrlimit(RLIMIT_FSIZE, &unlimited);
  unlimited.rlim_cur = unlimited.rlim_max;
  prlimit(child, RLIMIT_FSIZE, &unlimited, nullptr);
  writeFile(dir.file("codes.cod"), "30000000,0066\r\n");
  const bool written =
      waitUntil([&] { return errHas(dir, ": 1 record, 1 block read"); }, kLongWait);
  kill(child, SIGTERM);
  const auto status = waitForExit(child, kLongWait);
  ASSERT_TRUE(refused) << readFile(dir.file("err"));
  ASSERT_TRUE(written) << readFile(dir.file("err"));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);

  const std::string ram = readFile(dir.file("ram"));
  ASSERT_EQ(ram.size(), kConsoleBytes);
  EXPECT_EQ(ram[0x180000], '\0') << "the refused block reached the file";
  EXPECT_EQ(ram[0], '\x66');
}

// The file is the console's memory: a set --every process reads it afresh at every run, so a
// change another process made in the same block survives its next run.
TEST(CliMemoryFile, RepeatedRunsKeepAnotherProcesssChange) {
  TempDir dir;
  writeFile(dir.file("ram"), patternMemory());
  writeFile(dir.file("mine.cod"), "30000000,0011\r\n");
  writeFile(dir.file("theirs.cod"), "30000004,0022\r\n");
  const pid_t child =
      startCli({"--sim", dir.file("ram"), "-v", "set", dir.file("mine.cod"), "--every", "1"},
               dir.file("out"), dir.file("err"));
  const bool first = waitUntil([&] { return errHas(dir, "set: run 1: "); }, kLongWait);
  const CliRun other = runCli({"--sim", dir.file("ram"), "set", dir.file("theirs.cod")});
  const std::string runAfter = "set: run " + std::to_string(3) + ": ";
  const bool later = waitUntil([&] { return errHas(dir, runAfter); }, kLongWait);
  kill(child, SIGTERM);
  const auto status = waitForExit(child, kLongWait);
  ASSERT_TRUE(first && later) << readFile(dir.file("err"));
  EXPECT_EQ(other.exitStatus, 0) << other.err;
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);

  std::string expected = patternMemory();
  expected[0] = '\x11';
  expected[4] = '\x22';
  EXPECT_TRUE(readFile(dir.file("ram")) == expected) << "the other process's change was undone";
}

}  // namespace
