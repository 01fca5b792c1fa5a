// Drives a running ZEKUCODE Windows program from another process, as a user would: finds its
// windows, reads and sets control texts, clicks buttons and answers its boxes. Every wait is
// bounded; a wait that runs out ends the scenario with a failure.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The caption of every window the program shows, as the user sees it.
inline constexpr char kProgramCaption[] = "ZEKUCODE";

// Thrown when a scenario cannot go on (a window that never came, a program that hangs).
struct ScenarioAbort {
  std::string what;
};

// Counts checks and prints one line for each.
class CheckLog {
 public:
  void check(bool ok, const std::string& what);
  // Equality with both values in the line when they differ.
  void expectText(const std::string& actual, const std::string& expected, const std::string& what);
  void expectNumber(long long actual, long long expected, const std::string& what);
  int failures() const { return failures_; }
  int checks() const { return checks_; }

 private:
  int checks_ = 0;
  int failures_ = 0;
};

// Timeouts. The program runs under Wine on a loaded machine: generous, but never unbounded.
inline constexpr DWORD kStartTimeoutMs = 60000;
inline constexpr DWORD kStepTimeoutMs = 20000;
// How long "nothing more appears" is watched for.
inline constexpr DWORD kQuietMs = 1500;

// A visible message box of the program, as a user sees it.
struct MessageBoxView {
  HWND window = nullptr;
  std::string caption;
  std::string text;            // ANSI, in the system's code page
  std::wstring textUnicode;    // the same text as the box holds it
  std::vector<int> buttonIds;  // visible buttons (IDOK, IDYES, IDNO, ...)
  bool showsIcon = false;
  HWND owner = nullptr;
};

class ProgramUnderTest {
 public:
  // Starts exePath with the command line "exePath" arguments; the environment is the driver's
  // own with the given variables set (an empty value removes one).
  ProgramUnderTest(const std::string& exePath, const std::string& arguments,
                   const std::vector<std::pair<std::string, std::string>>& environment);
  ~ProgramUnderTest();  // terminates the program if it still runs
  ProgramUnderTest(const ProgramUnderTest&) = delete;
  ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

  // The main dialog: the program's dialog captioned "ZEKUCODE" that holds the code field.
  // Found whether it is shown yet or not; null when it does not exist.
  HWND findMainDialog() const;
  // Waits until the main dialog is shown and returns it.
  HWND waitMainDialog(DWORD timeoutMs = kStartTimeoutMs);
  HWND mainDialog() const { return mainDialog_; }

  // The program's visible message boxes (dialogs captioned "ZEKUCODE" without a code field).
  std::vector<HWND> messageBoxes() const;
  HWND waitMessageBox(DWORD timeoutMs = kStepTimeoutMs) const;
  // A visible top-level window of the program with this caption, or null after the timeout.
  HWND waitWindow(const char* caption, DWORD timeoutMs = kStepTimeoutMs) const;

  // Waits until every message posted to the main dialog's thread so far has been handled
  // (a command that opens a box counts as handled once the box runs its loop).
  void settle(DWORD timeoutMs = kStepTimeoutMs);

  // Clicks a control of the main dialog (BM_CLICK, posted) and waits for the click to be
  // handled.
  void click(int controlId);
  // Clicks without waiting; for clicks that open a window of their own.
  void clickAsync(int controlId);
  // Presses Esc in the main dialog.
  void pressEscape();

  std::string itemText(int controlId) const;
  void setItemText(int controlId, const std::string& text);
  int itemCheck(int controlId) const;

  // True when the program ended within the timeout; its exit code then goes to exitCode.
  bool waitExit(DWORD timeoutMs, DWORD* exitCode);
  DWORD processId() const { return process_.dwProcessId; }

 private:
  std::vector<HWND> topLevelWindows(bool visibleOnly) const;
  HWND item(int controlId) const;

  PROCESS_INFORMATION process_{};
  HWND mainDialog_ = nullptr;
  LRESULT settleMarker_ = 0x7FFF0000;
};

// A console program's run: started, ended within the timeout, its exit code, and what it wrote
// to stdout and stderr, together.
struct ConsoleRun {
  bool ended = false;
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;
};
// Runs exePath as ProgramUnderTest starts a program, with stdout and stderr going to
// outputFile, and waits for it to end.
ConsoleRun runConsoleProgram(const std::string& exePath, const std::string& arguments,
                             const std::vector<std::pair<std::string, std::string>>& environment,
                             const std::string& outputFile, DWORD timeoutMs = kStepTimeoutMs);

// Window helpers for any window of any process.
std::string windowClass(HWND window);
std::string windowText(HWND window);
std::wstring windowTextUnicode(HWND window);
void setWindowText(HWND window, const std::string& text);
void postClick(HWND button);
MessageBoxView viewMessageBox(HWND box);
// Clicks the box's button and waits until the box is gone.
void answerMessageBox(HWND box, int buttonId);
// Waits for one box, checks caption "ZEKUCODE", text, buttons, owner and no icon, answers it
// with the first button, and checks that no further box follows.
void expectOneMessageBox(ProgramUnderTest& program, CheckLog& log, const std::string& text,
                         const std::vector<int>& buttons, HWND owner, int answer,
                         const std::string& what);
// Checks that the program shows no message box.
void expectNoMessageBox(ProgramUnderTest& program, CheckLog& log, const std::string& what);

// Files the scenarios prepare and look at (Windows paths).
std::vector<std::uint8_t> readWholeFile(const std::string& path);
bool fileExists(const std::string& path);
void writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Writes into a file that another process holds open (the virtual adapter's memory file).
void patchFile(const std::string& path, std::uint32_t offset, std::uint8_t value);

// Starts a Linux program from inside Wine (a shell for screenshots); does not wait for it.
bool runHostCommand(const std::string& commandLine);

std::string hex(std::uint32_t value, int digits);
