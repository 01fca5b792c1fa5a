// Runs the built zekucode-cli as a child process, and the small files the suites give it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/app_state.h"

struct CliRun {
  int exitStatus = -1;  // -1: the child did not exit normally
  std::string out;
  std::string err;
};

// What the child starts with besides its arguments.
struct ChildSetup {
  std::vector<int> closedDescriptors;                 // of 0, 1 and 2: closed instead of redirected
  std::optional<long> fileSizeLimitBytes;             // RLIMIT_FSIZE's soft limit; SIGXFSZ ignored
  std::filesystem::path standardInput = "/dev/null";  // the file stdin reads
  bool asNobody = false;  // run as user and group 65534 (through setpriv) when this is root
  std::optional<int> descriptorLimit;  // RLIMIT_NOFILE, soft and hard (through prlimit)
  // NAME=VALUE: set for the child over this process's own variable of that name.
  std::vector<std::string> environment;
};

// Runs zekucode-cli with the arguments (stdin from setup.standardInput) and waits for it (at most
// two minutes; a child that takes longer is killed and reported as a failure).
CliRun runCli(const std::vector<std::string>& arguments, const ChildSetup& setup = {});

// Starts zekucode-cli with stdout and stderr going to the given files; returns its pid.
pid_t startCli(const std::vector<std::string>& arguments, const std::filesystem::path& out,
               const std::filesystem::path& err, const ChildSetup& setup = {});
// Waits for the child to end; nullopt if it has not ended within the limit (it is then killed).
std::optional<int> waitForExit(pid_t child, std::chrono::milliseconds limit);

// Runs zekucode-cli with stderr on a pseudo-terminal; returns what the terminal received.
CliRun runCliWithTerminalStderr(const std::vector<std::string>& arguments);
// Runs zekucode-cli with stdout (terminalFd 1) or stderr (2) on a pseudo-terminal and the
// other to /dev/null; with stopAfter, sends SIGTERM once that time has passed; with
// stopOnceSeen, SIGINT once the terminal has received that text. What the terminal received
// is the run's out or err.
CliRun runCliOnTerminal(const std::vector<std::string>& arguments, int terminalFd,
                        const ChildSetup& setup, std::optional<std::chrono::milliseconds> stopAfter,
                        const std::string& stopOnceSeen = "");

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

// Polls until the predicate holds or the limit passes; the predicate's last answer.
template <typename Predicate>
bool waitUntil(Predicate predicate, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return predicate();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A console memory file whose every byte differs from its neighbours' in a known way.
std::string patternMemory();
inline std::uint8_t patternByte(std::size_t offset) {
  return static_cast<std::uint8_t>((offset * 7 + (offset >> 8) * 13 + 3) & 0xFF);
}

// A fresh directory per test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// One line per register access from a --trace file, and what it says.
struct TraceAccess {
  char kind;  // 'R' or 'W'
  unsigned port;
  unsigned value;
};
// False if any line is not exactly "R PPPP VV" / "W PPPP VV".
bool parseTrace(const std::string& text, std::vector<TraceAccess>& accesses);
// The nibbles the PC offered on the data register, as one hex digit each, in order.
std::string offeredNibbles(const std::vector<TraceAccess>& accesses, unsigned dataPort);
// Occurrences of needle in haystack.
std::size_t countOf(const std::string& haystack, const std::string& needle);
