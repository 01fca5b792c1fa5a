// A private X server for one test process: Xvfb picks a free display itself (-displayfd), so
// tests that run at the same time never share or fight over a display number.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class XvfbSession {
 public:
  XvfbSession() = default;
  ~XvfbSession();
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  // Starts Xvfb with one 1280x1024 screen at 96 dpi and sets DISPLAY for this process and its
  // children, without XDG_CURRENT_DESKTOP. False, with a message, when no server came up
  // within ten seconds.
  bool start(std::string& error);
  void stop();
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// For test programs whose every test needs the display: starts a session unless gtest is only
// listing the tests, runs them, stops the session.
int runTestsWithDisplay(int argc, char** argv);

// Runs a tool (found on PATH) to its end with this process's environment; its standard output
// comes back in out. The exit status, or -1 when it could not start or did not exit.
int runTool(const std::vector<std::string>& args, std::string* out = nullptr);
