// Another user of the same computer, without the token, neither gets in nor shuts the user out:
// the token is on no command line, no child keeps a descriptor of the workbench, a flood of
// connections or of uploads costs the workbench neither its answers nor its memory.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/cli/cli_process.h"
#include "tests/web/workbench_client.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the desktop's opener: records what it was handed and the file as it was then,
// and leaves a "browser" running (stdio on /dev/null) that a test can look into and must end.
constexpr const char* kStandInOpener = R"sh(#!/bin/sh
record=$(dirname "$0")/record
printf '%s\n' "$@" > "$record/args"
env > "$record/env"
stat -c '%a %u' "$1" > "$record/file-mode"
stat -c '%a %u' "$(dirname "$1")" > "$record/folder-mode"
cat "$1" > "$record/file"
sleep 60 </dev/null >/dev/null 2>&1 &
echo $! > "$record/browser.pid.new"
mv "$record/browser.pid.new" "$record/browser.pid"
)sh";

class StandInOpener {
 public:
  explicit StandInOpener(const TempDir& dir) : bin_(dir.path() / "opener-bin") {
    fs::create_directories(bin_ / "record");
    writeFile(bin_ / "xdg-open", kStandInOpener);
    fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
  }
  ~StandInOpener() {
    if (browser_ > 0) ::kill(browser_, SIGKILL);
  }

  std::string pathVariable() const {
    const char* path = std::getenv("PATH");
    return "PATH=" + bin_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  }
  // Waits for the opener to have run; the pid of the browser it left.
  pid_t waitForBrowser() {
    const fs::path pidFile = bin_ / "record" / "browser.pid";
    if (!waitUntil([&] { return fs::exists(pidFile); }, std::chrono::seconds(20))) return -1;
    browser_ = static_cast<pid_t>(std::stol(readFile(pidFile)));
    return browser_;
  }
  std::string recorded(const std::string& name) const { return readFile(bin_ / "record" / name); }

 private:
  fs::path bin_;
  pid_t browser_ = -1;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What /proc/PID/fd holds: descriptor number and what it points at.
std::map<int, std::string> descriptorsOf(pid_t pid) {
  std::map<int, std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    found[std::stoi(entry.path().filename().string())] = fs::read_symlink(entry, ignored).string();
  }
  return found;
}

TEST(WorkbenchDoor, TheTokenTravelsInAPrivateFileAndNeverOnACommandLine) {
  struct Case {
    const char* name;
    // XDG_RUNTIME_DIR for the child: a folder of that mode, or none (unset) when 0.
    unsigned runtimeFolderMode;
    bool fileInRuntimeFolder;
    bool requestAfterwards;  // a request with the token, which shows the page has loaded
  };
  const Case cases[] = {
      {"a private runtime folder", 0700, true, true},
      {"no runtime folder", 0, false, true},
      {"a runtime folder others may enter", 0755, false, true},
      {"ended before the page loaded", 0700, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    StandInOpener opener(dir);
    const fs::path runtime = dir.path() / "runtime";
    const fs::path temporary = dir.path() / "tmp";
    fs::create_directories(temporary);
    WorkbenchStart start;
    start.openBrowser = true;
    start.child.environment = {opener.pathVariable(), "TMPDIR=" + temporary.string(),
                               "XDG_RUNTIME_DIR="};
    if (c.runtimeFolderMode != 0) {
      fs::create_directories(runtime);
      ::chmod(runtime.c_str(), c.runtimeFolderMode);
      start.child.environment.back() += runtime.string();
    }
    auto web =
        std::make_unique<WorkbenchProcess>(std::vector<std::string>{"--sim", dir.file("ram.bin")},
                                           std::vector<std::string>{}, dir.path().string(), start);
    ASSERT_GT(opener.waitForBrowser(), 0) << web->errText();

    const std::vector<std::string> args = linesOf(opener.recorded("args"));
    ASSERT_EQ(args.size(), 1u) << opener.recorded("args");
    const fs::path handed = args[0];
    EXPECT_TRUE(handed.is_absolute()) << handed;
    EXPECT_EQ(handed.extension(), ".html");
    EXPECT_EQ(opener.recorded("args").find(web->token()), std::string::npos);
    EXPECT_EQ(opener.recorded("env").find(web->token()), std::string::npos);
    const std::string uid = std::to_string(::geteuid());
    EXPECT_EQ(opener.recorded("file-mode"), "600 " + uid + "\n");
    EXPECT_EQ(opener.recorded("folder-mode"), "700 " + uid + "\n");
    EXPECT_EQ(handed.parent_path() == runtime, c.fileInRuntimeFolder) << handed;
    if (!c.fileInRuntimeFolder) {
      EXPECT_EQ(handed.parent_path().parent_path(), temporary) << handed;
    }
    // The file leads to the very address printed, token and all.
    EXPECT_NE(opener.recorded("file").find("url=" + web->url() + "\""), std::string::npos)
        << opener.recorded("file");

    if (c.requestAfterwards) {
      EXPECT_EQ(web->get("/api/v1/state").status, 200);
      EXPECT_TRUE(waitUntil([&] { return !fs::exists(handed); }, std::chrono::seconds(5)));
    }
    EXPECT_EQ(web->stop(), 0) << web->errText();
    EXPECT_FALSE(fs::exists(handed));
    // Nothing of the workbench's is left in either place.
    EXPECT_TRUE(fs::is_empty(temporary));
    if (c.runtimeFolderMode != 0) {
      EXPECT_TRUE(fs::is_empty(runtime));
    }
  }
}

TEST(WorkbenchDoor, ABrowserThatOutlivesTheWorkbenchHoldsNoneOfItsDescriptors) {
  const TempDir dir;
  StandInOpener opener(dir);
  WorkbenchStart start;
  start.openBrowser = true;
  start.child.environment = {opener.pathVariable()};
  WorkbenchProcess web({"--sim", dir.file("ram.bin"), "--trace", dir.file("trace.txt")}, {},
                       dir.path().string(), start);
  const pid_t browser = opener.waitForBrowser();
  ASSERT_GT(browser, 0) << web.errText();
  const std::uint16_t port = web.port();
  EXPECT_EQ(web.get("/api/v1/state").status, 200);
  EXPECT_EQ(web.stop(), 0);

  // Its own three, which the stand-in put on /dev/null, and nothing more.
  std::map<int, std::string> expected;
  for (int fd : {0, 1, 2}) expected[fd] = "/dev/null";
  EXPECT_EQ(descriptorsOf(browser), expected);
  // The next workbench takes the same port while the browser still runs.
  WorkbenchStart again;
  again.listen = "127.0.0.1:" + std::to_string(port);
  const TempDir other;
  std::unique_ptr<WorkbenchProcess> next;
  try {
    next = std::make_unique<WorkbenchProcess>(
        std::vector<std::string>{"--sim", other.file("ram.bin")}, std::vector<std::string>{},
        other.path().string(), again);
  } catch (const std::exception& failure) {
    FAIL() << failure.what();
  }
  EXPECT_EQ(next->port(), port);
}

std::size_t socketCount(pid_t pid) {
  std::size_t count = 0;
  for (const auto& [fd, target] : descriptorsOf(pid)) count += target.rfind("socket:", 0) == 0;
  return count;
}

// User and system time in clock ticks, from /proc/PID/stat.
long cpuTicks(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  // state is field 3; utime and stime are 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stol(field);
  }
  return ticks;
}

// A line of /proc/PID/status in kB ("VmRSS", "VmHWM").
long statusKb(pid_t pid, const std::string& name) {
  std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

// Room for the test's own many connections.
void raiseOwnDescriptorLimit() {
  rlimit limit = {};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// Connections that never carry the token, more than the workbench takes: each sends one
// request without the token (a 401) or nothing at all, and all are then held open.
class Flood {
 public:
  Flood(std::uint16_t port, int count) {
    for (int i = 0; i < count; ++i) {
      const int fd = connectTo(port);
      fds_.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string request =
        "GET /api/v1/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    for (std::size_t i = 0; i < fds_.size(); i += 2) {
      ::send(fds_[i], request.data(), request.size(), MSG_NOSIGNAL);
    }
  }
  ~Flood() {
    for (int fd : fds_) ::close(fd);
  }

 private:
  std::vector<int> fds_;
};

TEST(WorkbenchDoor, AFloodOfConnectionsWithoutTheTokenLocksNobodyOutAndCostsNoTime) {
  raiseOwnDescriptorLimit();
  struct Case {
    const char* name;
    int descriptorLimit;
    int connections;
  };
  const Case cases[] = {
      {"more than the workbench takes", 1024, 400},
      {"more than its descriptors allow", 24, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    WorkbenchStart start;
    start.child.descriptorLimit = c.descriptorLimit;
    const WorkbenchProcess web({"--sim", dir.file("ram.bin")}, {}, dir.path().string(), start);
    const Flood flood(web.port(), c.connections);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Between the flood's requests the workbench does nothing.
    const long before = cpuTicks(web.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long idleTicks = cpuTicks(web.pid()) - before;
    EXPECT_LE(idleTicks, sysconf(_SC_CLK_TCK) / 20) << "CPU ticks in an idle second";
    EXPECT_LE(socketCount(web.pid()), 40u) << "sockets held by the workbench";

    // The user's requests are answered, each within a second, while the flood is held.
    std::chrono::milliseconds slowest{0};
    for (int i = 0; i < 5; ++i) {
      const auto began = std::chrono::steady_clock::now();
      const HttpAnswer answer =
          httpExchange(web.port(), requestText("GET", "/api/v1/state", web.host(), web.token()), 3);
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - began);
      slowest = std::max(slowest, took);
      EXPECT_EQ(answer.status, 200) << "request " << i << ": " << web.errText();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LT(slowest, std::chrono::seconds(1));
    std::printf("%s: %d connections, slowest answer %lld ms, %ld CPU ticks in the idle second\n",
                c.name, c.connections, static_cast<long long>(slowest.count()), idleTicks);
  }
}

TEST(WorkbenchDoor, AnUploadWithoutTheTokenIsRefusedFromItsHeadersAndItsBodyNeverRead) {
  const TempDir dir;
  // Memory freed is given back at once, not held in the sanitizer's quarantine (in the build
  // with sanitizers), so that the resident size is the program's.
  WorkbenchStart start;
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  start.child.environment = {std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                             ":quarantine_size_mb=0"};
  const WorkbenchProcess web({"--sim", dir.file("ram.bin")}, {}, dir.path().string(), start);
  const std::size_t justUnderTheLimit = (2u << 20) + (64u << 10) - 1;
  const std::string headers =
      "POST /api/v1/memory/upload?address=80000000 HTTP/1.1\r\nHost: " + web.host() +
      "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
      std::to_string(justUnderTheLimit) + "\r\n\r\n";
  // The headers alone are answered.
  const auto began = std::chrono::steady_clock::now();
  const HttpAnswer alone = httpExchange(web.port(), headers, 3);
  EXPECT_EQ(alone.status, 401);
  EXPECT_EQ(alone.headers.count("connection") ? alone.headers.at("connection") : "", "close");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));

  // A thousand whole uploads, fifty at a time: the resident size stays where it was.
  const long residentBefore = statusKb(web.pid(), "VmRSS");
  const std::string body(justUnderTheLimit, '\x5A');
  for (int batch = 0; batch < 20; ++batch) {
    std::vector<int> fds;
    std::vector<std::size_t> sent;
    for (int i = 0; i < 50; ++i) {
      fds.push_back(connectTo(web.port()));
      sent.push_back(0);
    }
    const std::string whole = headers + body;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t open = fds.size();
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
      open = 0;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i] < 0) continue;
        const ssize_t n = ::send(fds[i], whole.data() + sent[i], whole.size() - sent[i],
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent[i] += static_cast<std::size_t>(n);
        const bool gone =
            (n < 0 && errno != EAGAIN && errno != ENOTCONN) || sent[i] == whole.size();
        if (gone) {
          ::close(fds[i]);
          fds[i] = -1;
        } else {
          ++open;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long residentAfter = statusKb(web.pid(), "VmRSS");
  const long peak = statusKb(web.pid(), "VmHWM");
  std::printf("resident size before %ld kB, after %ld kB, peak %ld kB\n", residentBefore,
              residentAfter, peak);
  EXPECT_LT(residentAfter - residentBefore, 4 * 1024);
  EXPECT_LT(peak - residentBefore, 8 * 1024);
  EXPECT_EQ(web.get("/api/v1/state").status, 200);
  EXPECT_EQ(web.get("/api/v1/runs/current").body, "null");
}

TEST(WorkbenchDoor, NoRequestWithoutTheTokenHasItsBodyReadWhateverItsPath) {
  const TempDir dir;
  const WorkbenchProcess web({"--sim", dir.file("ram.bin")}, {}, dir.path().string());
  // Page files need no token, but nobody without it gets a body read there either: it would
  // hold the one turn for a large body and keep the user's upload waiting.
  const char* const cases[][2] = {
      {"POST", "/index.html"},
      {"PUT", "/"},
      {"GET", "/app.js"},
  };
  for (const auto& [method, path] : cases) {
    SCOPED_TRACE(std::string(method) + " " + path);
    const std::string headers = std::string(method) + " " + path +
                                " HTTP/1.1\r\nHost: " + web.host() +
                                "\r\nContent-Length: 2000000\r\n\r\n";
    const auto began = std::chrono::steady_clock::now();
    const HttpAnswer alone = httpExchange(web.port(), headers, 3);
    EXPECT_EQ(alone.status, 413);
    EXPECT_EQ(alone.headers.count("connection") ? alone.headers.at("connection") : "", "close");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  }
  // A page file without a body is served as ever.
  EXPECT_EQ(httpExchange(web.port(), requestText("GET", "/index.html", web.host(), "")).status,
            200);
}

}  // namespace
