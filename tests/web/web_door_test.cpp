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

}  // namespace
