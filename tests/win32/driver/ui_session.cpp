// Process control, window search and control access for the UI driver.
#include "tests/win32/driver/ui_session.h"

#include <cstdio>

#include "front_end/dialog_template.h"

namespace {

// Pause between two looks in the polling waits, so a 20000 ms wait makes at most about 800 looks.
// The waits written as do-while look first and test the time afterwards, so even a timeout of 0
// gives one look.
constexpr DWORD kPollMs = 25;
// Bounds one sent message, not a whole step: a wait that polls with several messages can outlast
// its own timeout by this much.
constexpr UINT kSendTimeoutMs = 10000;

// [[noreturn]] lets a function such as waitMainDialog end in this call without returning a value.
// The exception unwinds the scenario, and the destructor of a ProgramUnderTest on the way ends its
// program.
[[noreturn]] void abortScenario(const std::string& what) {
  throw ScenarioAbort{what};
}

// A window that went away meanwhile (a box just answered) answers 0; a window that exists
// but does not answer in time ends the scenario.
LRESULT sendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Callers can't tell the 0 for a vanished window from a real answer of 0. windowText therefore
  // gives an empty string for a closed window, while setWindowText takes the 0 as a refusal and
  // aborts.
  DWORD_PTR result = 0;
  if (SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                          &result) == 0) {
    if (!IsWindow(window)) return 0;
    abortScenario("the program did not answer message 0x" + hex(message, 4));
  }
  return static_cast<LRESULT>(result);
}

std::string printable(const std::string& text) {
  std::string out;
  for (const char character : text) {
    // Plain char may be signed: byte 0xE9 would then be -23, count as below 0x20 and reach hex as
    // 0xFFFFFFE9. As unsigned it stays 233 and is copied unchanged.
    const auto c = static_cast<unsigned char>(character);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      out += "\\x" + hex(c, 2);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Travels through the LPARAM of EnumWindows. It and the vector it points to live on the stack of
// topLevelWindows, which is enough because EnumWindows makes its callbacks before it returns.
struct EnumRequest {
  DWORD processId;
  bool visibleOnly;
  std::vector<HWND>* windows;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM parameter) {
  auto* request = reinterpret_cast<EnumRequest*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == request->processId && (!request->visibleOnly || IsWindowVisible(window))) {
    request->windows->push_back(window);
  }
  // FALSE would stop the enumeration at this window.
  return TRUE;
}

BOOL CALLBACK collectChild(HWND window, LPARAM parameter) {
  reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
  return TRUE;
}

// Sets the environment (the child inherits the driver's own), then starts exePath with the
// command line "exePath" arguments; a program that cannot be started ends the scenario.
PROCESS_INFORMATION startProgram(
    const std::string& exePath, const std::string& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment, STARTUPINFOA& startup,
    bool inheritHandles) {
  for (const auto& [name, value] : environment) {
    // A null value removes the variable. Either change stays in the driver's own environment, so
    // programs started later inherit it too unless their list sets that name again.
    SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
  }
  // The quotes keep a path with spaces together as the program's first argument. The path also
  // goes to CreateProcess separately, so the file to run is not worked out from this line.
  std::string commandLine = "\"" + exePath + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  // CreateProcess takes the command line as a writable buffer, hence a copy with its own
  // terminating zero instead of c_str().
  std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back('\0');
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(exePath.c_str(), mutableLine.data(), nullptr, nullptr,
                      inheritHandles ? TRUE : FALSE, 0, nullptr, nullptr, &startup, &process)) {
    abortScenario("cannot start " + exePath + " (error " + std::to_string(GetLastError()) + ")");
  }
  std::printf("started %s\n", commandLine.c_str());
  // Flushed at once, so the line is out before a wait that may take long or end the scenario.
  std::fflush(stdout);
  return process;
}

// "#32770" is the system's class for dialogs, message boxes included, so this accepts both;
// callers separate them by kIdCodeField. The class is tested first, so only dialogs are sent the
// messages that fetch the text.
bool isProgramDialog(HWND window) {
  return windowClass(window) == "#32770" && windowText(window) == kProgramCaption;
}

}  // namespace

// A failed check is counted and the scenario goes on; only abortScenario ends it. "ok  " is padded
// to the width of "FAIL" to keep the lines aligned.
void CheckLog::check(bool ok, const std::string& what) {
  ++checks_;
  if (!ok) ++failures_;
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
}

void CheckLog::expectText(const std::string& actual, const std::string& expected,
                          const std::string& what) {
  if (actual == expected) {
    check(true, what);
  } else {
    // Goes through printable, so a difference in line ends shows as \r or \n and the report stays
    // on one line.
    check(false,
          what + ": got \"" + printable(actual) + "\", expected \"" + printable(expected) + "\"");
  }
}

void CheckLog::expectNumber(long long actual, long long expected, const std::string& what) {
  if (actual == expected) {
    check(true, what);
  } else {
    check(false,
          what + ": got " + std::to_string(actual) + ", expected " + std::to_string(expected));
  }
}

ProgramUnderTest::ProgramUnderTest(
    const std::string& exePath, const std::string& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  process_ = startProgram(exePath, arguments, environment, startup, false);
}

// Ends a program that is still running, so that none outlives its scenario, whether that finished
// or was aborted.
ProgramUnderTest::~ProgramUnderTest() {
  if (process_.hProcess == nullptr) return;
  // A timeout of 0 only asks whether the process still runs.
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    // TerminateProcess returns before the process is gone; the wait, at most 5 s, gives it time to
    // end before the handles are closed.
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

std::vector<HWND> ProgramUnderTest::topLevelWindows(bool visibleOnly) const {
  std::vector<HWND> windows;
  EnumRequest request{process_.dwProcessId, visibleOnly, &windows};
  EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&request));
  return windows;
}

HWND ProgramUnderTest::findMainDialog() const {
  for (HWND window : topLevelWindows(false)) {
    if (isProgramDialog(window) && GetDlgItem(window, kIdCodeField) != nullptr) return window;
  }
  return nullptr;
}

HWND ProgramUnderTest::waitMainDialog(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  do {
    HWND dialog = findMainDialog();
    if (dialog != nullptr && IsWindowVisible(dialog)) {
      // The only place that stores the dialog. pressEscape needs it, and expectOneMessageBox
      // settles only once it is set, so scenarios that use the dialog call this first.
      mainDialog_ = dialog;
      return dialog;
    }
    // Waiting on the process replaces Sleep: it paces the loop and also notices at once when the
    // program ends, instead of using up the whole timeout.
    if (WaitForSingleObject(process_.hProcess, kPollMs) == WAIT_OBJECT_0) {
      abortScenario("the program ended before its dialog was shown");
    }
  } while (GetTickCount() - start < timeoutMs);
  abortScenario(std::string("the dialog \"") + kProgramCaption + "\" was not shown within " +
                std::to_string(timeoutMs) + " ms");
}

std::vector<HWND> ProgramUnderTest::messageBoxes() const {
  std::vector<HWND> boxes;
  for (HWND window : topLevelWindows(true)) {
    if (isProgramDialog(window) && GetDlgItem(window, kIdCodeField) == nullptr) {
      boxes.push_back(window);
    }
  }
  return boxes;
}

// Running out of time gives null instead of an abort, so that the caller can log a failed check
// and go on.
HWND ProgramUnderTest::waitMessageBox(DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  do {
    std::vector<HWND> boxes = messageBoxes();
    if (!boxes.empty()) return boxes.front();
    Sleep(kPollMs);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

// Accepts a window of any class, but its caption must match exactly. Reading captions sends
// messages, so a window that hangs aborts the scenario here instead of giving null.
HWND ProgramUnderTest::waitWindow(const char* caption, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  do {
    for (HWND window : topLevelWindows(true)) {
      if (windowText(window) == caption) return window;
    }
    Sleep(kPollMs);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

// The marker is a text limit on the read-only file-name field: posted after the input, it is
// handled only after that input, and a read-only field ignores the limit otherwise.
void ProgramUnderTest::settle(DWORD timeoutMs) {
  HWND marker = item(kIdFileNameField);
  // A new number for each call, the first being 0x7FFF0001, so a marker left from an earlier call
  // can't end this wait.
  ++settleMarker_;
  PostMessageA(marker, EM_SETLIMITTEXT, static_cast<WPARAM>(settleMarker_), 0);
  const DWORD start = GetTickCount();
  do {
    // A sent message can overtake posted ones, so one answer proves nothing by itself. Only when
    // the limit equals the marker has the posted queue been worked off up to that point.
    if (sendBounded(marker, EM_GETLIMITTEXT, 0, 0) == settleMarker_) return;
    Sleep(kPollMs);
  } while (GetTickCount() - start < timeoutMs);
  abortScenario("the program did not handle its input within " + std::to_string(timeoutMs) + " ms");
}

// The click and the marker are both posted, to controls of the same dialog and so to one thread's
// queue, which keeps their order: once settle returns, the click has been taken up.
void ProgramUnderTest::click(int controlId) {
  clickAsync(controlId);
  settle();
}

void ProgramUnderTest::clickAsync(int controlId) {
  postClick(item(controlId));
}

// The dialog manager's own loop turns Esc into IDCANCEL.
void ProgramUnderTest::pressEscape() {
  if (mainDialog_ == nullptr) abortScenario("no dialog to press Esc in");
  // lParam: repeat count 1, scan code 1; the key-up also sets bits 30 and 31.
  PostMessageA(mainDialog_, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(mainDialog_, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u));
}

HWND ProgramUnderTest::item(int controlId) const {
  // Before waitMainDialog has stored a dialog, this searches for one and accepts a hidden one too.
  // Once stored, the handle is not looked up again, so after the dialog is destroyed each access
  // to a control aborts.
  HWND dialog = mainDialog_ != nullptr ? mainDialog_ : findMainDialog();
  HWND control = dialog != nullptr ? GetDlgItem(dialog, controlId) : nullptr;
  if (control == nullptr) abortScenario("no control " + std::to_string(controlId));
  return control;
}

std::string ProgramUnderTest::itemText(int controlId) const {
  return windowText(item(controlId));
}

void ProgramUnderTest::setItemText(int controlId, const std::string& text) {
  setWindowText(item(controlId), text);
}

int ProgramUnderTest::itemCheck(int controlId) const {
  // 0 is unchecked, 1 checked and 2 the undetermined third state; a control that has just vanished
  // also reads as 0.
  return static_cast<int>(sendBounded(item(controlId), BM_GETCHECK, 0, 0));
}

bool ProgramUnderTest::waitExit(DWORD timeoutMs, DWORD* exitCode) {
  // On a timeout exitCode is left untouched, so read it only after true.
  if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(process_.hProcess, exitCode);
  return true;
}

ConsoleRun runConsoleProgram(const std::string& exePath, const std::string& arguments,
                             const std::vector<std::pair<std::string, std::string>>& environment,
                             const std::string& outputFile, DWORD timeoutMs) {
  // TRUE makes the file handle inheritable; without it the child could not use the handle, even
  // though startProgram is told to pass handles on.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE output = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) abortScenario("cannot create " + outputFile);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = output;
  // Both streams share one handle and thus one file position, so their output lands in the order
  // written and neither overwrites the other.
  startup.hStdError = output;
  const PROCESS_INFORMATION process = startProgram(exePath, arguments, environment, startup, true);
  // The child holds its own inherited copy, so the driver's can go as soon as the program has
  // started.
  CloseHandle(output);
  CloseHandle(process.hThread);
  ConsoleRun run;
  run.ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
  if (run.ended) {
    GetExitCodeProcess(process.hProcess, &run.exitCode);
  } else {
    // A run that took too long is killed and waited for before the file is read, so what it wrote
    // until then is still returned. ended stays false and exitCode keeps 0xFFFFFFFF.
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, kStepTimeoutMs);
  }
  CloseHandle(process.hProcess);
  const std::vector<std::uint8_t> bytes = readWholeFile(outputFile);
  run.output.assign(bytes.begin(), bytes.end());
  std::printf("     output: %s\n", printable(run.output).c_str());
  return run;
}

std::string windowClass(HWND window) {
  // Starts empty, so a window that is already gone gives an empty name.
  char name[256] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string windowText(HWND window) {
  // Sends WM_GETTEXT itself because GetWindowText does not fetch the text of a control in another
  // process. The system carries the buffer across for this message.
  const LRESULT length = sendBounded(window, WM_GETTEXTLENGTH, 0, 0);
  // Twice the length: the length of a text in another code page is only an upper bound in
  // one direction.
  std::vector<char> buffer(static_cast<std::size_t>(length) * 2 + 16, '\0');
  const LRESULT copied =
      sendBounded(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return std::string(buffer.data(), static_cast<std::size_t>(copied));
}

// sendBounded uses the ANSI call, which would convert the text to the code page, so the wide call
// is made here with the same rules: empty for a vanished window, abort for one that doesn't
// answer.
std::wstring windowTextUnicode(HWND window) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                          &length) == 0) {
    if (!IsWindow(window)) return L"";
    abortScenario("the program did not answer WM_GETTEXTLENGTH");
  }
  std::vector<wchar_t> buffer(length + 16, L'\0');
  DWORD_PTR copied = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(),
                          reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG, kSendTimeoutMs,
                          &copied) == 0) {
    if (!IsWindow(window)) return L"";
    abortScenario("the program did not answer WM_GETTEXT");
  }
  return std::wstring(buffer.data(), copied);
}

void setWindowText(HWND window, const std::string& text) {
  if (sendBounded(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) == 0) {
    abortScenario("a control refused the text \"" + printable(text) + "\"");
  }
}

// Posted, because a sent click would return only after the button's handler. If that handler opens
// a box, the driver would be stuck waiting for the very box it has to answer.
void postClick(HWND button) {
  PostMessageA(button, BM_CLICK, 0, 0);
}

MessageBoxView viewMessageBox(HWND box) {
  MessageBoxView view;
  view.window = box;
  view.caption = windowText(box);
  view.owner = GetWindow(box, GW_OWNER);
  std::vector<HWND> children;
  // The order of enumeration becomes the order of buttonIds, which expectOneMessageBox compares as
  // a sequence.
  EnumChildWindows(box, collectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (!IsWindowVisible(child)) continue;
    const std::string name = windowClass(child);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (name == "Button") {
      view.buttonIds.push_back(GetDlgCtrlID(child));
    } else if (name == "Static") {
      // Wine keeps the icon control of a box without icon, but empty.
      if ((style & SS_TYPEMASK) == SS_ICON) {
        if (sendBounded(child, STM_GETICON, 0, 0) != 0) view.showsIcon = true;
      } else if (view.text.empty()) {
        view.text = windowText(child);
        view.textUnicode = windowTextUnicode(child);
      }
    }
  }
  return view;
}

void answerMessageBox(HWND box, int buttonId) {
  HWND button = GetDlgItem(box, buttonId);
  if (button == nullptr) abortScenario("the box has no button " + std::to_string(buttonId));
  postClick(button);
  const DWORD start = GetTickCount();
  // A box that is hidden but not yet destroyed counts as closed, matching messageBoxes, which
  // lists visible windows only.
  while (IsWindow(box) && IsWindowVisible(box)) {
    if (GetTickCount() - start > kStepTimeoutMs) abortScenario("the box did not close");
    Sleep(kPollMs);
  }
}

namespace {

// Gives {6, 7} as "[6,7]". expectOneMessageBox uses this both to compare the lists and to print
// them, so the order of the buttons counts.
std::string describeButtons(const std::vector<int>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(ids[i]);
  }
  out += ']';
  return out;
}

}  // namespace

void expectOneMessageBox(ProgramUnderTest& program, CheckLog& log, const std::string& text,
                         const std::vector<int>& buttons, HWND owner, int answer,
                         const std::string& what) {
  HWND box = program.waitMessageBox();
  // A missing box is one failed check, and nothing is clicked; the scenario continues.
  if (box == nullptr) {
    log.check(false, what + ": no message box \"" + printable(text) + "\" appeared");
    return;
  }
  const MessageBoxView view = viewMessageBox(box);
  log.expectText(view.text, text, what + ": box text");
  log.expectText(view.caption, kProgramCaption, what + ": box caption");
  std::vector<int> shown = view.buttonIds;
  log.check(
      describeButtons(shown) == describeButtons(buttons),
      what + ": buttons " + describeButtons(shown) + ", expected " + describeButtons(buttons));
  log.check(!view.showsIcon, what + ": no icon");
  log.check(view.owner == owner,
            what + (owner == nullptr ? ": no owner window" : ": owned by the dialog"));
  // Reached even when the checks above failed, since an open box would block the steps that
  // follow. answer is the id to press, whatever its place in buttons.
  answerMessageBox(box, answer);
  // Lets the program work through the answer before the quiet time starts. With a stored dialog,
  // the answer must leave that dialog open, because settle aborts when it can't find its control.
  if (program.mainDialog() != nullptr) program.settle();
  const DWORD start = GetTickCount();
  bool another = false;
  while (GetTickCount() - start < kQuietMs && !another) {
    another = !program.messageBoxes().empty();
    Sleep(kPollMs);
  }
  log.check(!another, what + ": shown once");
  // The extra box has already failed the check; it is answered with its first button so that it
  // doesn't get in the way of the next step.
  if (another) {
    const MessageBoxView next = viewMessageBox(program.messageBoxes().front());
    std::printf("     the next box says \"%s\"\n", printable(next.text).c_str());
    answerMessageBox(next.window, next.buttonIds.empty() ? IDOK : next.buttonIds.front());
  }
}

// Looks once without waiting, so the action being checked must have been handled before, as click
// does through settle.
void expectNoMessageBox(ProgramUnderTest& program, CheckLog& log, const std::string& what) {
  std::vector<HWND> boxes = program.messageBoxes();
  if (boxes.empty()) {
    log.check(true, what + ": no message box");
    return;
  }
  const MessageBoxView view = viewMessageBox(boxes.front());
  log.check(false, what + ": unexpected box \"" + printable(view.text) + "\"");
  answerMessageBox(view.window, view.buttonIds.empty() ? IDOK : view.buttonIds.front());
}

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
  // Sharing write access lets this open a file that another process still has open for writing.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) abortScenario("cannot read " + path);
  std::vector<std::uint8_t> bytes(GetFileSize(file, nullptr));
  DWORD count = 0;
  // An empty file needs no read: count stays 0 and equals the size, so the test below passes.
  const BOOL ok = bytes.empty() ? TRUE
                                : ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                           &count, nullptr);
  // Closed before the test, because abortScenario throws and would otherwise leave the handle
  // open. writeWholeFile and patchFile keep the same order.
  CloseHandle(file);
  if (!ok || count != bytes.size()) abortScenario("cannot read all of " + path);
  return bytes;
}

bool fileExists(const std::string& path) {
  // True for a directory as well, since that has attributes too.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Replaces any earlier content. The share mode 0 makes this fail while another process has the
  // file open; patchFile is the one for such files.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) abortScenario("cannot create " + path);
  DWORD count = 0;
  const BOOL ok = bytes.empty() ? TRUE
                                : WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                            &count, nullptr);
  CloseHandle(file);
  if (!ok || count != bytes.size()) abortScenario("cannot write " + path);
}

void patchFile(const std::string& path, std::uint32_t offset, std::uint8_t value) {
  // OPEN_EXISTING neither creates nor truncates, so the bytes around the patched one stay as they
  // are. The share flags must admit the access the other process already holds.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) abortScenario("cannot open " + path + " for a patch");
  DWORD count = 0;
  SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN);
  const BOOL ok = WriteFile(file, &value, 1, &count, nullptr);
  CloseHandle(file);
  if (!ok || count != 1) abortScenario("cannot patch " + path);
}

bool runHostCommand(const std::string& commandLine) {
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // With no separate program name, CreateProcess takes it from the start of the line and searches
  // for it. True means only that it started; a failure is returned, not thrown as in startProgram.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::string hex(std::uint32_t value, int digits) {
  char text[16];
  // digits is a minimum width: hex(13, 4) gives "000D", while a longer value such as 0x12345 is
  // not cut. The buffer has room for 15 digits and the final zero.
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}
