// zekucode-cli set --every: repeated runs, and the stop signals ending them only between runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "tests/cli/cli_process.h"

namespace {

using namespace std::chrono_literals;
using Memory = std::string;

// Generous: the debug build runs with sanitizers on a machine shared with other suites.
constexpr auto kLongWait = 120s;

TEST(CliEvery, RepeatsUntilAStopSignalAndEndsWithTheLastRunsStatus) {
  const struct {
    const char* name;
    const char* fault;
    const char* period;
    int stopSignal;
    const char* awaited;  // on stderr before the signal goes out
    int status;
  } cases[] = {
      {"runs again after a whole period", "none", "1", SIGINT, "set: run 2: ", 0},
      // The 30-second sleep must end at the signal, long before the next run would be due.
      {"a failing run is reported and the sleep is cut short", "no-game", "30", SIGTERM,
       "set: read pass, block 801F1200: NOT GAME RUN", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("codes.cod"), "301F1203,0012\r\n");
    const pid_t child = startCli({"--sim", dir.file("ram"), "--sim-fault", c.fault, "-v", "set",
                                  dir.file("codes.cod"), "--every", c.period},
                                 dir.file("out"), dir.file("err"));
    const bool seen = waitUntil(
        [&] { return readFile(dir.file("err")).find(c.awaited) != std::string::npos; }, kLongWait);
    EXPECT_TRUE(seen) << readFile(dir.file("err"));
    kill(child, c.stopSignal);
    const auto status = waitForExit(child, 20s);
    ASSERT_TRUE(status.has_value()) << "still running 20 s after the signal";
    EXPECT_EQ(*status, c.status);
    const std::string err = readFile(dir.file("err"));
    const char* signalName = c.stopSignal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_NE(err.find(std::string("set: stopped by ") + signalName + " after run "),
              std::string::npos)
        << err;
  }
}

// set --every --verify: a run whose write does not take says so, and the next run goes on
// and puts the bytes in; the status is the last run's.
TEST(CliEvery, ARunThatFailsToVerifyIsSaidAndTheNextRunGoesOn) {
  TempDir dir;
  writeFile(dir.file("codes.cod"), "301F1203,0012\r\n");
  const pid_t child = startCli({"--sim", dir.file("ram"), "--sim-fault", "write-drop:1", "-v",
                                "set", dir.file("codes.cod"), "--every", "1", "--verify"},
                               dir.file("out"), dir.file("err"));
  const bool secondRun =
      waitUntil([&] { return readFile(dir.file("err")).find("set: run 2: ") != std::string::npos; },
                kLongWait);
  kill(child, SIGTERM);
  const auto status = waitForExit(child, 20s);
  ASSERT_TRUE(secondRun) << readFile(dir.file("err"));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << "the last run's status";
  const std::string err = readFile(dir.file("err"));
  EXPECT_NE(err.find("zekucode-cli: set: run 1 did not verify\n"
                     "zekucode-cli: set: verify failed at 801F1203: wrote 12, read back 00\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(static_cast<std::uint8_t>(readFile(dir.file("ram"))[0x1F1203]), 0x12);
}

// 2047 copies 0xFF bytes apart: about two thousand blocks, one byte changed in each.
constexpr std::uint32_t kStride = 0xFF;
constexpr std::uint32_t kCopies = 0x7FF;
constexpr std::uint8_t kMark = 0xA5;

TEST(CliEvery, SignalDuringARunLetsEveryBlockOfItFinish) {
  const Memory before = patternMemory();
  Memory expected = before;
  for (std::uint32_t k = 0; k < kCopies; ++k) {
    expected[k * kStride] = static_cast<char>(kMark);
  }
  ASSERT_NE(static_cast<std::uint8_t>(before[0]), kMark);

  // A closed pipe is a failed write: the run goes on to its end, and the program then ends
  // as for any failed write.
  const struct {
    int signalNumber;
    const char* name;
    int status;
  } cases[] = {{SIGTERM, "SIGTERM", 0},
               {SIGHUP, "SIGHUP", 0},
               {SIGQUIT, "SIGQUIT", 0},
               {SIGUSR1, "SIGUSR1", 0},
               {SIGPIPE, "SIGPIPE", 74}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The signal has to arrive while the write pass is under way; on a machine fast enough to
    // finish the pass before it lands, try again.
    bool landedMidRun = false;
    for (int attempt = 0; attempt < 5 && !landedMidRun; ++attempt) {
      TempDir dir;
      writeFile(dir.file("ram"), before);
      writeFile(dir.file("codes.cod"), "5007FFFF,0000\r\n30000000,00A5\r\n");
      const pid_t child = startCli(
          {"--sim", dir.file("ram"), "-v", "set", dir.file("codes.cod"), "--every", "3600"},
          dir.file("out"), dir.file("err"));
      // Block 0 is the first one the write pass sends back.
      const bool writing = waitUntil(
          [&] {
            const std::string ram = readFile(dir.file("ram"));
            return ram.size() == kMemoryImageSize && static_cast<std::uint8_t>(ram[0]) == kMark;
          },
          kLongWait);
      kill(child, c.signalNumber);
      const Memory atSignal = readFile(dir.file("ram"));
      const auto status = waitForExit(child, kLongWait);
      const std::string err = readFile(dir.file("err"));
      ASSERT_TRUE(writing) << "the write pass never began: " << err;
      ASSERT_TRUE(status.has_value()) << "still running after the signal";
      EXPECT_EQ(*status, c.status) << err;
      const Memory after = readFile(dir.file("ram"));
      EXPECT_TRUE(after == expected) << "the run was cut short";
      // Nor was any conversation: the adapter saw every one through to its end.
      EXPECT_NE(err.find(" 0 protocol errors\n"), std::string::npos) << err;
      EXPECT_NE(err.find(std::string("set: stopped by ") + c.name + " after run 1\n"),
                std::string::npos)
          << err;
      landedMidRun = atSignal != expected;
    }
    EXPECT_TRUE(landedMidRun) << "the signal never arrived during a write pass";
  }
}

// Reads a pipe until its writer has closed it or the limit has passed; false on the limit.
bool drainUntilClosed(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[1 << 16];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd readable = {fd, POLLIN, 0};
    if (poll(&readable, 1, 100) <= 0) continue;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0 && errno != EAGAIN && errno != EINTR) return false;
  }
  return false;
}

// A run that outlasts its period, as a real adapter with many blocks makes it: the trace goes
// to a pipe that is read only after the signal, so the first run is still under way when it
// comes and its period has long passed when it ends. That run finishes; no other begins.
TEST(CliEvery, StopsAfterARunLongerThanItsPeriod) {
  TempDir dir;
  // 64 copies a block apart: megabytes of trace, far more than the pipe and the trace buffer.
  writeFile(dir.file("codes.cod"), "500040FF,0000\r\n30000000,00A5\r\n");
  const std::string trace = dir.file("trace");
  ASSERT_EQ(mkfifo(trace.c_str(), 0600), 0);
  const int reader = open(trace.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const pid_t child = startCli({"--sim", dir.file("ram"), "--trace", trace, "-v", "set",
                                dir.file("codes.cod"), "--every", "1"},
                               dir.file("out"), dir.file("err"));
  std::this_thread::sleep_for(1500ms);
  kill(child, SIGTERM);
  const bool closed = drainUntilClosed(reader, kLongWait);
  close(reader);
  const auto status = waitForExit(child, 20s);
  ASSERT_TRUE(closed) << "still running after the signal: " << readFile(dir.file("err"));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  const std::string err = readFile(dir.file("err"));
  EXPECT_NE(err.find("set: stopped by SIGTERM after run 1\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("set: run 2:"), std::string::npos) << err;
}

TEST(CliEvery, PeriodsBelowASecondAndRunsLongerThanTheirPeriod) {
  // The memory file is held, as another program's run would hold it, for the first 0.3 s: that
  // run outlasts its 0.05 s period, the next follows at once, and the progress line says the
  // period is not met.
  TempDir dir;
  writeFile(dir.file("ram"), patternMemory());
  writeFile(dir.file("codes.cod"), "301F1203,0012\r\n");
  const int held = open(dir.file("ram").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::thread letGo([held] {
    std::this_thread::sleep_for(300ms);
    flock(held, LOCK_UN);
    close(held);
  });
  const CliRun slow = runCliOnTerminal(
      {"--sim", dir.file("ram"), "-v", "set", dir.file("codes.cod"), "--every", "0.05"}, 2, {},
      std::nullopt, "set: run 2: ");
  letGo.join();
  EXPECT_EQ(slow.exitStatus, 0) << slow.err;
  EXPECT_NE(slow.err.find("the 0.05 s period is not met: a run takes "), std::string::npos)
      << slow.err;
  EXPECT_NE(slow.err.find("set: stopped by SIGINT after run "), std::string::npos) << slow.err;

  // One block at 0.05 s: reads come many times a second, where the old whole seconds gave one.
  writeFile(dir.file("ram"), patternMemory());
  const pid_t child =
      startCli({"--sim", dir.file("ram"), "watch", "801F1200", "10", "--every", "0.05"},
               dir.file("out"), dir.file("err"));
  const auto reads = [&] { return countOf(readFile(dir.file("out")), "\n"); };
  ASSERT_TRUE(waitUntil([&] { return reads() >= 1; }, kLongWait)) << readFile(dir.file("err"));
  const auto first = std::chrono::steady_clock::now();
  const bool many = waitUntil([&] { return reads() >= 6; }, kLongWait);
  const auto took = std::chrono::steady_clock::now() - first;
  kill(child, SIGINT);
  const auto status = waitForExit(child, 20s);
  ASSERT_TRUE(many) << readFile(dir.file("err"));
  EXPECT_LT(took, 3s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << readFile(dir.file("err"));
}

}  // namespace
