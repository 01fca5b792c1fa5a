// Child-process plumbing for the zekucode-cli suites: spawn, wait with a limit, capture.
#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program. spawn copies the variables from here into the
// child's environment.
extern char** environ;

namespace {

// Long enough for a slow run, yet finite, so a hanging child fails its test instead of blocking
// the suite.
constexpr auto kRunLimit = std::chrono::minutes(2);

// Puts the wrappers before the program, prlimit outermost. With a limit of 5 and asNobody under
// root the line is prlimit --nofile=5:5 --, then setpriv with its options and --, then the program
// and its arguments. Each wrapper executes what follows in its own process, so the child's number
// stays valid for signals and waiting. The result points into static strings and into `arguments`:
// it must be used before the next call and while `arguments` lives.
std::vector<char*> argumentVector(const std::vector<std::string>& arguments,
                                  const ChildSetup& setup) {
  static std::string program = ZEKUCODE_CLI_PATH;
  static std::string setpriv[] = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                  "--clear-groups", "--"};
  static std::string prlimit[] = {"/usr/bin/prlimit", "", "--"};
  std::vector<char*> argv;
  if (setup.descriptorLimit) {
    const std::string limit = std::to_string(*setup.descriptorLimit);
    prlimit[1] = "--nofile=" + limit + ":" + limit;
    for (std::string& word : prlimit) argv.push_back(word.data());
  }
  // Only root may change its user; otherwise the child runs as the caller.
  if (setup.asNobody && geteuid() == 0) {
    for (std::string& word : setpriv) argv.push_back(word.data());
  }
  argv.push_back(program.data());
  for (const std::string& argument : arguments) {
    // posix_spawn wants pointers to non-const characters but does not write through them.
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

// Starts the child and uses up `actions`: they are destroyed on success and on failure alike, so
// the caller must not destroy them again.
pid_t spawn(const std::vector<std::string>& arguments, posix_spawn_file_actions_t& actions,
            const ChildSetup& setup = {}) {
  std::vector<char*> argv = argumentVector(arguments, setup);
  pid_t child = 0;
  // The limit and the ignored signal are inherited; this process has them only for the spawn.
  rlimit ownLimit = {};
  getrlimit(RLIMIT_FSIZE, &ownLimit);
  struct sigaction ownAction = {};
  if (setup.fileSizeLimitBytes) {
    rlimit limit = ownLimit;
    // Only the soft limit is lowered. The hard one stays, so the process can raise its own limit
    // again afterwards without privileges.
    limit.rlim_cur = static_cast<rlim_t>(*setup.fileSizeLimitBytes);
    setrlimit(RLIMIT_FSIZE, &limit);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    // An ignored signal stays ignored across exec. Without this, a write past the limit would kill
    // the child with SIGXFSZ instead of returning an error it can report.
    sigaction(SIGXFSZ, &ignore, &ownAction);
  }
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    // The name keeps its equals sign, so a given PATH=/x replaces PATH=/bin while PATHS=/x leaves
    // it alone.
    const std::string name = variable.substr(0, variable.find('=') + 1);
    bool replaced = false;
    for (const std::string& given : setup.environment) replaced |= given.rfind(name, 0) == 0;
    if (!replaced) variables.push_back(variable);
  }
  variables.insert(variables.end(), setup.environment.begin(), setup.environment.end());
  std::vector<char*> envp;
  // The pointers are taken only once the list is complete, because a growing vector may move its
  // strings.
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  // The error comes back as the return value, not through errno, and is kept until the limit and
  // signal are restored below. The program is found by its path, without a search of PATH.
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  if (setup.fileSizeLimitBytes) {
    setrlimit(RLIMIT_FSIZE, &ownLimit);
    sigaction(SIGXFSZ, &ownAction, nullptr);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    throw std::runtime_error(std::string("cannot start zekucode-cli: ") + std::strerror(failed));
  }
  return child;
}

}  // namespace

// Returns while the child is still running; the caller has to collect it, for instance with
// waitForExit.
pid_t startCli(const std::vector<std::string>& arguments, const std::filesystem::path& out,
               const std::filesystem::path& err, const ChildSetup& setup) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, setup.standardInput.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order added, so closing comes after the three opens and can leave the
  // child without a standard stream.
  for (int fd : setup.closedDescriptors) posix_spawn_file_actions_addclose(&actions, fd);
  return spawn(arguments, actions, setup);
}

// Polls without blocking until the child ends or the limit passes. Gives the exit status, -1 for a
// child ended by a signal, or nothing if it had to be killed here. The child is reaped either way,
// so its number must not be used again.
std::optional<int> waitForExit(pid_t child, std::chrono::milliseconds limit) {
  int status = 0;
  const bool ended = waitUntil(
      [&] {
        const pid_t result = waitpid(child, &status, WNOHANG);
        return result == child || (result < 0 && errno != EINTR);
      },
      limit);
  if (!ended) {
    kill(child, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
    waitpid(child, &status, 0);
    return std::nullopt;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Captures into files, not pipes, so the child never blocks on output nobody is reading yet. A
// status of -1 means it was ended by a signal or ran past the limit.
CliRun runCli(const std::vector<std::string>& arguments, const ChildSetup& setup) {
  char pattern[] = "/tmp/zekucode-cli-run-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    throw std::runtime_error("cannot make a directory for the child's output");
  }
  const std::filesystem::path dir = pattern;
  CliRun run;
  const pid_t child = startCli(arguments, dir / "out", dir / "err", setup);
  run.exitStatus = waitForExit(child, kRunLimit).value_or(-1);
  run.out = readFile(dir / "out");
  run.err = readFile(dir / "err");
  std::filesystem::remove_all(dir);
  return run;
}

// Connects one of descriptors 1 and 2 to a pseudo-terminal and the other to /dev/null, so only the
// chosen stream is captured. The child can be stopped by SIGTERM after a time or by SIGINT once a
// text has appeared; whichever comes first is the only signal the loop sends.
CliRun runCliOnTerminal(const std::vector<std::string>& arguments, int terminalFd,
                        const ChildSetup& setup, std::optional<std::chrono::milliseconds> stopAfter,
                        const std::string& stopOnceSeen) {
  // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  const std::string slave = ptsname(master);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  for (int fd : {1, 2}) {
    if (fd == terminalFd) {
      posix_spawn_file_actions_addopen(&actions, fd, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    }
  }
  const pid_t child = spawn(arguments, actions, setup);

  // The terminal's buffer is small: read while the child writes, until it has closed its end.
  CliRun run;
  std::string& received = terminalFd == 1 ? run.out : run.err;
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + kRunLimit;
  bool stopped = false;
  for (;;) {
    if (stopAfter && !stopped && std::chrono::steady_clock::now() >= started + *stopAfter) {
      kill(child, SIGTERM);
      stopped = true;
    }
    pollfd readable = {master, POLLIN, 0};
    // Waits at most 100 ms, so the stop time and the deadline are checked even while the child is
    // silent.
    const int ready = poll(&readable, 1, 100);
    if (ready > 0) {
      char buffer[4096];
      const ssize_t length = read(master, buffer, sizeof buffer);
      if (length <= 0) {
        break;  // EIO: no process holds the terminal any more
      }
      received.append(buffer, static_cast<std::size_t>(length));
      // Searches everything received so far, so a text split between two reads is still found.
      if (!stopOnceSeen.empty() && !stopped && received.find(stopOnceSeen) != std::string::npos) {
        kill(child, SIGINT);
        stopped = true;
      }
    } else if (std::chrono::steady_clock::now() >= deadline) {
      break;
    }
  }
  close(master);
  // Reached after the terminal is closed or the deadline has passed; a child still running gets
  // ten more seconds before waitForExit kills it.
  run.exitStatus = waitForExit(child, std::chrono::seconds(10)).value_or(-1);
  return run;
}

CliRun runCliWithTerminalStderr(const std::vector<std::string>& arguments) {
  return runCliOnTerminal(arguments, 2, {}, std::nullopt);
}

// Reads bytes unchanged. A file that cannot be opened gives an empty string, the same as an empty
// file, so tests that care check existence separately.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// Fills the image from patternByte by offset, so the expected result of a read is simply the
// matching substr.
std::string patternMemory() {
  std::string memory(kMemoryImageSize, '\0');
  for (std::size_t offset = 0; offset < kMemoryImageSize; ++offset) {
    memory[offset] = static_cast<char>(patternByte(offset));
  }
  return memory;
}

TempDir::TempDir() {
  // mkdtemp fills in the X's in place, hence a writable array. The directory it makes is open to
  // its owner only, so a test whose child runs as another user has to widen the mode.
  char pattern[] = "/tmp/zekucode-cli-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    throw std::runtime_error("cannot make a test directory");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code does not report a failed removal by throwing, which a
  // destructor must avoid.
  std::filesystem::remove_all(path_, ignored);
}

// Reads lines of exactly nine characters, such as "W 0378 1F": the kind, a four-digit port and a
// two-digit value, in upper-case hex. That line gives port 0x378 and value 0x1F. Accesses are
// appended, and those before a bad line stay in the vector when false is returned.
bool parseTrace(const std::string& text, std::vector<TraceAccess>& accesses) {
  auto hex = [](char c, unsigned& digit) {
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    return true;
  };
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() != 9 || (line[0] != 'R' && line[0] != 'W') || line[1] != ' ' ||
        line[6] != ' ') {
      return false;
    }
    TraceAccess access = {line[0], 0, 0};
    for (int i : {2, 3, 4, 5, 7, 8}) {
      unsigned digit = 0;
      if (!hex(line[static_cast<std::size_t>(i)], digit)) {
        return false;
      }
      if (i < 6) {
        access.port = access.port * 16 + digit;
      } else {
        access.value = access.value * 16 + digit;
      }
    }
    accesses.push_back(access);
  }
  // A last line without its newline counts as cut off, even if it parsed; an empty trace is valid.
  return text.empty() || text.back() == '\n';
}

// Picks the writes to the data port with bit 0x10 set and gives their low four bits as hex digits,
// in trace order: 0x1A adds "A", while 0x0A is passed over.
std::string offeredNibbles(const std::vector<TraceAccess>& accesses, unsigned dataPort) {
  std::string nibbles;
  for (const TraceAccess& access : accesses) {
    if (access.kind == 'W' && access.port == dataPort && (access.value & 0x10) != 0) {
      nibbles.push_back("0123456789ABCDEF"[access.value & 0x0F]);
    }
  }
  return nibbles;
}

// Counts overlapping matches, since each search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
std::size_t countOf(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}
