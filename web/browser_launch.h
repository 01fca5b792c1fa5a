// Opens the workbench's page in the user's default browser without putting its token where
// other users of the computer can read it.
#pragma once

#include <mutex>
#include <string>

// A small HTML file, readable by this user alone, that sends the browser on to the workbench's
// address with its token. Command lines are open to every user (ps, /proc/PID/cmdline), and a
// browser started fresh keeps its arguments for its whole life: the opener and the browser get
// this file's path, never the address. The file lies in $XDG_RUNTIME_DIR when that is this
// user's own folder, else in a fresh 0700 folder in the temporary folder (on Windows, one whose
// ACL lets in this user alone).
class LaunchPage {
 public:
  LaunchPage() = default;
  ~LaunchPage();  // removes the file, when still there
  LaunchPage(const LaunchPage&) = delete;
  LaunchPage& operator=(const LaunchPage&) = delete;

  // Writes the file (mode 0600) that leads to `url`; false, with the reason, when it cannot.
  bool write(const std::string& url, std::string& error);
  const std::string& path() const { return path_; }
  // Removes the file and the folder made for it. Safe from any thread and more than once: the
  // page has no more use for it once it has loaded, nor has anyone once the workbench ends.
  void remove();

 private:
  std::mutex mutex_;
  std::string path_;
  std::string madeFolder_;  // empty when the file lies in the runtime folder
};

// Hands `path` (the launch page's, a program's own path, never a text a request gave) to
// xdg-open on Linux, ShellExecute on Windows. The opener inherits no descriptor of the workbench
// but the standard streams. False, with the reason, when the opener could not be started (the
// address is printed anyway, so the user can open it by hand).
bool openInBrowser(const std::string& path, std::string& error);
