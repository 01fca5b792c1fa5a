// Starting the desktop's opener for a URL, without a shell in between.
#include "web/browser_launch.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;
#endif

bool openInBrowser(const std::string& url, std::string& error) {
#ifdef _WIN32
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) {
    error = "ShellExecute could not open the default browser (code " + std::to_string(result) + ")";
    return false;
  }
  return true;
#else
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t child = 0;
  const int failure = posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ);
  if (failure != 0) {
    error = std::string("cannot start xdg-open: ") + std::strerror(failure);
    return false;
  }
  // xdg-open hands the address to the browser and ends; waiting for it keeps no zombie around.
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "xdg-open could not open the default browser";
    return false;
  }
  return true;
#endif
}
