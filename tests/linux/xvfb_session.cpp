// Starting and stopping a private Xvfb.
#include "tests/linux/xvfb_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Launches a private X server as a child process, reads the display number it reports through a
// pipe, and points this process's DISPLAY at it until stop() or the destructor ends the child. One
// function wraps a whole gtest run in such a session; another spawns a tool and collects its
// standard output. The tool inherits environ, so it finds the private display only after start()
// has succeeded.
extern char** environ;

namespace {
constexpr int kStartTimeoutMs = 10000;
}

XvfbSession::~XvfbSession() {
  stop();
}

bool XvfbSession::start(std::string& error) {
  int fds[2];
  if (::pipe(fds) != 0) {
    error = "pipe failed";
    return false;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    error = "fork failed";
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    ::close(fds[0]);
    // The write end stays open under the same number across exec, since pipe() sets no
    // close-on-exec flag, so Xvfb can be handed it as text.
    std::string fd = std::to_string(fds[1]);
    // Quiet: Xvfb's start-up chatter would only clutter the test output.
    int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      ::dup2(devNull, STDOUT_FILENO);
      ::dup2(devNull, STDERR_FILENO);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-dpi", "96",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // Stored before the wait, so that stop() can end the child if no display is reported. With the
  // parent's write end closed, read() returns 0 as soon as the child dies, for example when Xvfb
  // is not installed.
  pid_ = pid;

  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  // Only the newline proves the number complete: a lone "1" may be the start of "12". The deadline
  // is fixed once, so slow output cannot stretch the wait.
  while (number.empty() || number.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    pollfd reader{fds[0], POLLIN, 0};
    if (left <= 0 || ::poll(&reader, 1, static_cast<int>(left)) <= 0) break;
    char c;
    if (::read(fds[0], &c, 1) != 1) break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty() || number.back() != '\n') {
    error = "Xvfb did not report a display";
    stop();
    return false;
  }
  number.pop_back();
  display_ = ":" + number;
  ::setenv("DISPLAY", display_.c_str(), 1);
  // A private server has no desktop: the programs use FLTK's own file chooser, which the tests
  // can drive.
  ::unsetenv("XDG_CURRENT_DESKTOP");
  return true;
}

void XvfbSession::stop() {
  // A stopped session has pid_ at -1, so the destructor after an explicit stop() signals nothing.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

int runTestsWithDisplay(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing needs no display, so it works on a machine without Xvfb.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  XvfbSession session;
  std::string error;
  if (!session.start(error)) {
    std::fprintf(stderr, "no X server for the window tests: %s\n", error.c_str());
    return 1;
  }
  int result = RUN_ALL_TESTS();
  session.stop();
  return result;
}

int runTool(const std::vector<std::string>& args, std::string* out) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string text;
  char chunk[256];
  ssize_t got;
  // The pipe is drained before waitpid: a tool that writes more than the pipe holds would
  // otherwise block while this process waits for it.
  while (spawned == 0 && (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0) {
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (out != nullptr) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
