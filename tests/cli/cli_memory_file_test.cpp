// zekucode-cli --sim and its memory file under faults: a full disk, and other processes on the
// same file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
  EXPECT_TRUE(readFile(dir.file("ram")) == std::string(kMemoryImageSize, '\0'));
}

// A block write the disk refused is refused on the wire (WRITE DATA SUM ERR) and never reaches
// the file, not even once there is room again and later blocks are written.
TEST(CliMemoryFile, RefusedBlockNeverReachesTheFileLater) {
  TempDir dir;
  writeFile(dir.file("ram"), std::string(kMemoryImageSize, '\0'));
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
  ASSERT_EQ(ram.size(), kMemoryImageSize);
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

// An output path that is the memory file under any name is refused before it is opened, so
// the file keeps every byte.
TEST(CliMemoryFile, OutputOntoTheMemoryFileIsRefused) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;  // RAM, LINK and SPELLED stand for the paths
  } cases[] = {
      {"trace under the same name", {"--sim", "RAM", "--trace", "RAM", "check"}},
      {"trace through a hard link", {"--sim", "RAM", "--trace", "LINK", "check"}},
      {"trace spelled another way", {"--sim", "RAM", "--trace", "SPELLED", "check"}},
      {"dump output under the same name", {"--sim", "RAM", "dump", "80000000", "10", "RAM"}},
      {"dump output through a hard link", {"--sim", "LINK", "dump", "80000000", "10", "RAM"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("ram"), patternMemory());
    std::filesystem::create_hard_link(dir.file("ram"), dir.file("link"));
    std::filesystem::create_directory(dir.file("sub"));
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
      if (argument == "RAM") {
        arguments.push_back(dir.file("ram"));
      } else if (argument == "LINK") {
        arguments.push_back(dir.file("link"));
      } else if (argument == "SPELLED") {
        arguments.push_back(dir.file("sub") + "/../ram");
      } else {
        arguments.push_back(argument);
      }
    }
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, 64) << run.err;
    EXPECT_NE(run.err.find("is the memory file"), std::string::npos) << run.err;
    EXPECT_TRUE(readFile(dir.file("ram")) == patternMemory()) << "the memory file changed";
  }
}

// While one process is in a run on the memory file, another waits for it a bounded time and
// then gives up with exit 75 and says why; once the run is over the other process has it.
// The first run is held up by its trace, a pipe that nobody reads until the test says so.
TEST(CliMemoryFile, SecondProcessWaitsABoundedTimeThenGivesUp) {
  TempDir dir;
  writeFile(dir.file("ram"), patternMemory());
  writeFile(dir.file("codes.cod"), "500040FF,0000\r\n30000000,00A5\r\n");
  const std::string trace = dir.file("trace");
  ASSERT_EQ(mkfifo(trace.c_str(), 0600), 0);
  const int reader = open(trace.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const pid_t holder =
      startCli({"--sim", dir.file("ram"), "--trace", trace, "set", dir.file("codes.cod")},
               dir.file("out"), dir.file("err"));
  // The holder is in its run once its trace has filled the pipe.
  const bool running = waitUntil(
      [&] {
        pollfd readable = {reader, POLLIN, 0};
        return poll(&readable, 1, 0) > 0;
      },
      kLongWait);
  std::this_thread::sleep_for(200ms);

  const auto asked = std::chrono::steady_clock::now();
  const CliRun refused = runCli({"--sim", dir.file("ram"), "dump", "80000000", "100", "-"});
  const auto waited = std::chrono::steady_clock::now() - asked;

  fcntl(reader, F_SETFL, 0);
  char buffer[1 << 16];
  while (read(reader, buffer, sizeof buffer) > 0) {
  }
  close(reader);
  const auto holderStatus = waitForExit(holder, kLongWait);
  ASSERT_TRUE(running) << readFile(dir.file("err"));
  EXPECT_EQ(refused.exitStatus, 75) << refused.err;
  EXPECT_NE(refused.err.find("dump: another process is using the memory file " + dir.file("ram")),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out, "") << "nothing dumped";
  EXPECT_GE(waited, 4s) << "gave up without waiting";
  ASSERT_TRUE(holderStatus.has_value());
  EXPECT_EQ(*holderStatus, 0) << readFile(dir.file("err"));

  const CliRun after = runCli({"--sim", dir.file("ram"), "dump", "80000000", "1", "-"});
  EXPECT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_EQ(after.out, "\xA5");
}

// A file moved in under the memory file's name while set --every or watch runs is the
// console's memory from the next run on: its writes land there, and its reads come from it.
TEST(CliMemoryFile, ALongRunTakesUpAFileMovedInUnderTheName) {
  const struct {
    const char* name;
    std::vector<std::string> command;  // after --sim RAM
    // Whether the run has reached the file now under the name.
    std::function<bool(const TempDir&)> reached;
  } cases[] = {
      {"set --every",
       {"set", "codes.cod", "--every", "1"},
       [](const TempDir& dir) {
         const std::string ram = readFile(dir.file("ram"));
         return ram.size() == kMemoryImageSize && ram[0x1F1203] == 0x12;
       }},
      {"watch",
       {"watch", "801F1200", "4", "--every", "1"},
       [](const TempDir& dir) {
         return readFile(dir.file("out")).find("801F1200  EE EE EE EE") != std::string::npos;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("ram"), std::string(kMemoryImageSize, '\0'));
    writeFile(dir.file("codes.cod"), "301F1203,0012\r\n");
    std::vector<std::string> arguments = {"--sim", dir.file("ram")};
    for (const std::string& word : c.command) {
      arguments.push_back(word == "codes.cod" ? dir.file(word) : word);
    }
    const pid_t child = startCli(arguments, dir.file("out"), dir.file("err"));
    const bool firstRun = waitUntil(
        [&] {
          return c.reached(dir) || readFile(dir.file("out")).find("801F1200") != std::string::npos;
        },
        kLongWait);
    writeFile(dir.file("new"), std::string(kMemoryImageSize, '\xEE'));
    std::filesystem::rename(dir.file("new"), dir.file("ram"));
    const bool reached = waitUntil([&] { return c.reached(dir); }, 20s);
    kill(child, SIGTERM);
    const auto status = waitForExit(child, 20s);
    EXPECT_TRUE(firstRun) << readFile(dir.file("err"));
    EXPECT_TRUE(reached) << readFile(dir.file("err"));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << readFile(dir.file("err"));
  }
}

}  // namespace
