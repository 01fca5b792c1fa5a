// The Win32 UI driver: runs one scenario against the Windows programs under Wine and prints one
// line per check. Exit code 0 when every check held, 1 otherwise.
// Usage: zekucode-ui-driver SCENARIO BIN_DIR WORK_DIR [SCREENSHOT_DIR]
//   BIN_DIR and WORK_DIR are Windows paths; SCREENSHOT_DIR is a Linux path for import(1).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/app_state.h"
#include "front_end/dialog_template.h"
#include "platform/platform_port.h"
#include "platform/win32/direct_port.h"
#include "tests/expected_help_lines.h"
#include "tests/win32/driver/inpout_scenarios.h"
#include "tests/win32/driver/scenario_support.h"
#include "tests/win32/driver/ui_session.h"

namespace {

struct StartCase {
  const char* arguments;
  const char* portText;
  int checkedRadio;
  bool adapterAnswers;  // the virtual adapter sits at 378h only
};

void expectRadios(ProgramUnderTest& program, CheckLog& log, int checkedRadio,
                  const std::string& what) {
  for (int radio : {kIdRadio378, kIdRadio278, kIdRadioEtc}) {
    log.expectNumber(program.itemCheck(radio), radio == checkedRadio ? BST_CHECKED : 0,
                     what + ": radio " + std::to_string(radio));
  }
}

int startCase(const Paths& paths, CheckLog& log, const StartCase& row) {
  const std::string memory = paths.inWork("memory.bin");
  writeWholeFile(memory, patternMemory());
  const std::string what = std::string("argument \"") + row.arguments + "\"";
  ProgramUnderTest program(paths.simProgram(), row.arguments, simEnvironment(memory, ""));
  if (row.adapterAnswers) {
    program.waitMainDialog();
    expectNoMessageBox(program, log, what + ": start-up check");
  } else {
    expectStartupBox(program, log, "ERR NO RESPONSE", what);
  }
  RECT frame{};
  GetWindowRect(program.mainDialog(), &frame);
  log.check(frame.left == 0 && frame.top == 0, what + ": the dialog sits at 0,0 (" +
                                                   std::to_string(frame.left) + "," +
                                                   std::to_string(frame.top) + ")");
  log.expectText(program.itemText(kIdPortField), row.portText, what + ": port field");
  expectRadios(program, log, row.checkedRadio, what);
  log.expectNumber(program.itemCheck(kIdAutoRun), 0, what + ": AUTORUN unchecked");
  log.expectText(program.itemText(kIdCodeField), "", what + ": code field");
  log.expectText(program.itemText(kIdSecondsField), "0", what + ": seconds field");
  log.expectText(program.itemText(kIdFileNameField), "", what + ": file-name field");

  expectProbe(program, log, memory, row.adapterAnswers, what);
  log.expectText(program.itemText(kIdPortField), row.portText,
                 what + ": port field after CODE SET");
  if (row.checkedRadio == kIdRadio278) {
    // A click on another radio button of the group moves the check; the port follows at the
    // next CODE SET, and the field shows the table's text.
    program.click(kIdRadio378);
    expectRadios(program, log, kIdRadio378, what + ", 378h clicked");
    expectProbe(program, log, memory, true, what + ", 378h clicked");
    log.expectText(program.itemText(kIdPortField), "378", what + ", 378h clicked: port field");
  } else if (row.checkedRadio == kIdRadioEtc) {
    // With ETC the port field's own text is the port, read afresh at each CODE SET.
    program.setItemText(kIdPortField, "378");
    expectProbe(program, log, memory, true, what + ", port field 378");
    expectRadios(program, log, kIdRadioEtc, what + ", port field 378");
  }
  expectEscapeEnds(program, log);
  return 0;
}

int startNoArgument(const Paths& paths, CheckLog& log) {
  return startCase(paths, log, {"", "378", kIdRadio378, true});
}
int startArgument2(const Paths& paths, CheckLog& log) {
  return startCase(paths, log, {"2", "278", kIdRadio278, false});
}
int startArgument3bc(const Paths& paths, CheckLog& log) {
  return startCase(paths, log, {"3BC", "3BC", kIdRadioEtc, false});
}

// "--open FILE" ahead of the port argument loads the file at start as FILE READ does (a name
// with blanks in double quotes, as Explorer passes it); ZEKUCODE_PORT is the port argument of
// a start without one, and an argument goes before it.
int openAtStart(const Paths& paths, CheckLog& log) {
  const std::string memory = paths.inWork("memory.bin");
  const std::string codes = paths.inWork("my codes.cod");
  const std::string text = "30000000,0077 probe\r\n";
  writeWholeFile(memory, patternMemory());
  writeWholeFile(codes, std::vector<std::uint8_t>(text.begin(), text.end()));
  {
    const std::string what = "--open \"" + codes + "\" 378";
    ProgramUnderTest program(paths.simProgram(), "--open \"" + codes + "\" 378",
                             simEnvironment(memory, ""));
    program.waitMainDialog();
    expectNoMessageBox(program, log, what + ": start-up");
    log.expectText(program.itemText(kIdCodeField), text, what + ": code field");
    log.expectText(program.itemText(kIdFileNameField), codes, what + ": file-name field");
    log.expectText(program.itemText(kIdPortField), "378", what + ": port field");
    expectRadios(program, log, kIdRadioEtc, what);
    program.click(kIdCodeSet);
    expectNoMessageBox(program, log, what + ": CODE SET");
    log.expectNumber(readWholeFile(memory)[0], 0x77, what + ": CODE SET ran the file's code");
    expectEscapeEnds(program, log);
  }
  {
    const std::string missing = paths.inWork("missing.cod");
    const std::string what = "--open " + missing;
    ProgramUnderTest program(paths.simProgram(), "--open " + missing, simEnvironment(memory, ""));
    // FILE READ's own box, owned by the dialog, while the dialog is still being set up.
    log.check(program.waitMessageBox(kStartTimeoutMs) != nullptr, what + ": a box at start-up");
    expectOneMessageBox(program, log, "FILE NOT OPEN", {IDOK}, program.findMainDialog(), IDOK,
                        what);
    program.waitMainDialog();
    log.expectText(program.itemText(kIdCodeField), "", what + ": code field");
    expectRadios(program, log, kIdRadio378, what);
    expectEscapeEnds(program, log);
  }
  for (const auto& [arguments, radio] :
       {std::pair<std::string, int>{"", kIdRadio278}, {"1", kIdRadio378}}) {
    const std::string what = "ZEKUCODE_PORT=2, argument \"" + arguments + "\"";
    auto environment = simEnvironment(memory, "");
    environment.push_back({"ZEKUCODE_PORT", "2"});
    ProgramUnderTest program(paths.simProgram(), arguments, environment);
    if (radio == kIdRadio278) {
      expectStartupBox(program, log, "ERR NO RESPONSE", what);  // no adapter at 278h
    } else {
      program.waitMainDialog();
      expectNoMessageBox(program, log, what + ": start-up");
    }
    expectRadios(program, log, radio, what);
    expectEscapeEnds(program, log);
  }
  return 0;
}

int codeSet(const Paths& paths, CheckLog& log) {
  const std::string memory = paths.inWork("memory.bin");
  const CodeSetCase codes = codeSetCase();
  writeWholeFile(memory, patternMemory());

  ProgramUnderTest program(paths.simProgram(), "", simEnvironment(memory, ""));
  program.waitMainDialog();
  program.setItemText(kIdCodeField, codes.codeText);
  screenshot(paths, "dialog");
  program.click(kIdCodeSet);
  expectNoMessageBox(program, log, "CODE SET");
  expectMemory(log, memory, codes.want, "CODE SET changes exactly the coded bytes");

  program.setItemText(kIdCodeField, "");
  program.click(kIdCodeSet);
  expectNoMessageBox(program, log, "CODE SET with an empty code field");
  expectMemory(log, memory, codes.want, "CODE SET with an empty code field changes nothing");
  expectEscapeEnds(program, log);
  return 0;
}

int faultCase(const Paths& paths, CheckLog& log, const FaultCase& row) {
  expectFaultReported(paths, log, paths.simProgram(), "", row);
  return 0;
}

int faultSilent(const Paths& paths, CheckLog& log) {
  return faultCase(paths, log, {"silent", "ERR NO RESPONSE", "ERR NO RESPONSE"});
}
int faultNoGame(const Paths& paths, CheckLog& log) {
  return faultCase(paths, log, {"no-game", "NOT GAME RUN", "NOT GAME RUN"});
}
int faultReadSum(const Paths& paths, CheckLog& log) {
  return faultCase(paths, log, {"read-sum", nullptr, "READ DATA SUM ERR"});
}
int faultWriteSum(const Paths& paths, CheckLog& log) {
  return faultCase(paths, log, {"write-sum", nullptr, "WRITE DATA SUM ERR"});
}

// Waits until byte 0 of the memory file holds value; false after the timeout.
bool waitMemoryByte(const std::string& memory, std::uint8_t value, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  do {
    if (readWholeFile(memory)[0] == value) return true;
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return false;
}

// Each CODE SET writes 0xAA to byte 0. The driver puts 0x00 back after each run, so every
// time 0xAA reappears, one more CODE SET has run.
int autoRun(const Paths& paths, CheckLog& log) {
  const std::string memory = paths.inWork("memory.bin");
  std::vector<std::uint8_t> initial = patternMemory();
  initial[0] = 0x00;
  writeWholeFile(memory, initial);
  ProgramUnderTest program(paths.simProgram(), "", simEnvironment(memory, ""));
  program.waitMainDialog();
  program.setItemText(kIdCodeField, "30000000,00AA\r\n");
  program.setItemText(kIdSecondsField, "1");
  log.check(!waitMemoryByte(memory, 0xAA, 1500), "no run before AUTORUN is checked");

  program.click(kIdAutoRun);
  log.expectNumber(program.itemCheck(kIdAutoRun), BST_CHECKED, "AUTORUN checked");
  const DWORD armed = GetTickCount();
  constexpr int kRuns = 3;
  int runs = 0;
  for (; runs < kRuns; ++runs) {
    if (!waitMemoryByte(memory, 0xAA, 5000)) break;
    patchFile(memory, 0, 0x00);
  }
  const DWORD elapsed = GetTickCount() - armed;
  log.expectNumber(runs, kRuns, "AUTORUN with 1 second runs CODE SET again and again");
  // Three runs at a period of 1 s cannot come in much less than 3 s.
  log.check(elapsed >= 2500, "the runs come about once a second (" + std::to_string(elapsed) +
                                 " ms for " + std::to_string(runs) + " runs)");
  expectNoMessageBox(program, log, "AUTORUN");

  program.click(kIdAutoRun);
  log.expectNumber(program.itemCheck(kIdAutoRun), 0, "AUTORUN unchecked");
  // A run that was already due when the box was unchecked may still land.
  Sleep(300);
  patchFile(memory, 0, 0x00);
  log.check(!waitMemoryByte(memory, 0xAA, 3000), "no run after AUTORUN is unchecked");

  program.click(kIdAutoRun);
  log.check(waitMemoryByte(memory, 0xAA, 5000), "AUTORUN checked again runs again");
  expectEscapeEnds(program, log);
  return 0;
}

std::wstring fromUtf8(const std::string& text) {
  std::wstring out(text.size(), L'\0');
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          out.data(), static_cast<int>(out.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string toShiftJis(const std::wstring& text) {
  std::string out(text.size() * 2, '\0');
  BOOL lossy = FALSE;
  const int length = WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()),
                                         out.data(), static_cast<int>(out.size()), nullptr, &lossy);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

int help(const Paths& paths, CheckLog& log) {
  log.expectNumber(GetACP(), 932, "the ANSI code page under test is 932");
  std::string expectedUtf8;
  for (const char* line : kExpectedHelpLines) expectedUtf8 += std::string(line) + "\n";
  const std::wstring expectedUnicode = fromUtf8(expectedUtf8);
  const std::string expectedShiftJis = toShiftJis(expectedUnicode);
  log.expectNumber(static_cast<long long>(expectedShiftJis.size()), 741,
                   "the expected help text is 741 bytes in Shift-JIS");

  const std::string memory = paths.inWork("memory.bin");
  ProgramUnderTest program(paths.simProgram(), "", simEnvironment(memory, ""));
  program.waitMainDialog();
  program.clickAsync(kIdHelp);
  HWND box = program.waitMessageBox();
  log.check(box != nullptr, "HELP shows a box");
  if (box == nullptr) return 0;
  const MessageBoxView view = viewMessageBox(box);
  log.expectText(view.caption, kProgramCaption, "help box caption");
  log.check(view.text == expectedShiftJis,
            "help box text, read as ANSI, is the 21 lines in Shift-JIS (" +
                std::to_string(view.text.size()) + " bytes)");
  log.check(view.textUnicode == expectedUnicode, "help box text, read as Unicode, is as written");
  if (view.text != expectedShiftJis) {
    std::size_t at = 0;
    while (at < view.text.size() && at < expectedShiftJis.size() &&
           view.text[at] == expectedShiftJis[at]) {
      ++at;
    }
    std::printf("     first difference at byte %zu\n", at);
  }
  log.check(view.owner == nullptr, "help box has no owner window");
  log.check(!view.showsIcon, "help box has no icon");
  log.check(view.buttonIds == std::vector<int>{IDOK}, "help box has one OK button");
  log.check(IsWindowEnabled(program.mainDialog()), "the dialog stays usable under the help box");
  screenshot(paths, "help-box");

  // With no owner, each further click opens a further box.
  program.clickAsync(kIdHelp);
  const DWORD start = GetTickCount();
  while (program.messageBoxes().size() < 2 && GetTickCount() - start < kStepTimeoutMs) Sleep(25);
  log.expectNumber(static_cast<long long>(program.messageBoxes().size()), 2,
                   "a second click of HELP opens a second box");
  for (HWND open : program.messageBoxes()) answerMessageBox(open, IDOK);
  program.settle();
  expectNoMessageBox(program, log, "after the help boxes");
  expectEscapeEnds(program, log);
  return 0;
}

// The Open dialog of FILE READ and FILE WRITE: checks its owner and title, types the path and
// presses Open.
void chooseInOpenDialog(ProgramUnderTest& program, CheckLog& log, const std::string& path,
                        const std::string& what) {
  HWND chooser = program.waitWindow("Select cod or txt file");
  log.check(chooser != nullptr, what + ": the Open dialog \"Select cod or txt file\" comes");
  if (chooser == nullptr) throw ScenarioAbort{"no Open dialog"};
  log.check(GetWindow(chooser, GW_OWNER) == program.mainDialog(),
            what + ": the Open dialog is owned by the dialog");
  log.check(!IsWindowEnabled(program.mainDialog()),
            what + ": the dialog is disabled while the Open dialog is open");
  // The file types come from the filter, the first one chosen (cmb1 holds them).
  HWND types = GetDlgItem(chooser, 0x470);
  std::string typeList;
  if (types != nullptr) {
    // Asked in Unicode: Wine hands a list text to another process unconverted.
    const LRESULT count = SendMessageW(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const auto item = static_cast<WPARAM>(i);
      wchar_t entry[256] = L"";
      if (SendMessageW(types, CB_GETLBTEXTLEN, item, 0) < 256) {
        SendMessageW(types, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(entry));
      }
      char text[512] = "";
      WideCharToMultiByte(CP_ACP, 0, entry, -1, text, sizeof text, nullptr, nullptr);
      typeList += std::string(i > 0 ? "|" : "") + text;
    }
    log.expectNumber(SendMessageA(types, CB_GETCURSEL, 0, 0), 0,
                     what + ": the first file type is chosen");
  }
  log.expectText(typeList, "CODE file {*.cod}|TXT file {*.txt}|ALL file {*.*}",
                 what + ": the file types of the Open dialog");
  // The file-name box is edt1 in the classic layout and the combo cmb13 in the newer one.
  HWND name = GetDlgItem(chooser, 0x480);
  if (name == nullptr) name = GetDlgItem(chooser, 0x47C);
  if (name == nullptr) throw ScenarioAbort{"the Open dialog has no file-name box"};
  setWindowText(name, path);
  HWND open = GetDlgItem(chooser, IDOK);
  if (open == nullptr) throw ScenarioAbort{"the Open dialog has no Open button"};
  postClick(open);
  const DWORD start = GetTickCount();
  while (IsWindow(chooser) && IsWindowVisible(chooser)) {
    if (GetTickCount() - start > kStepTimeoutMs) throw ScenarioAbort{"the Open dialog stays"};
    Sleep(25);
  }
}

std::string asText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

void fileWrite(ProgramUnderTest& program, CheckLog& log, const std::string& path,
               const std::string& what) {
  program.clickAsync(kIdFileWrite);
  chooseInOpenDialog(program, log, path, what);
}

int fileCommands(const Paths& paths, CheckLog& log) {
  const std::string memory = paths.inWork("memory.bin");
  const std::string codes = paths.inWork("codes.cod");
  const std::string first = "801F1234,1234 test1\r\n301F1233,0012 test2\r\n";
  const std::string second = "#801F1234,4321 off\r\n801F0000,0001 on";
  DeleteFileA(codes.c_str());

  ProgramUnderTest program(paths.simProgram(), "", simEnvironment(memory, ""));
  program.waitMainDialog();

  program.setItemText(kIdCodeField, first);
  fileWrite(program, log, codes, "FILE WRITE to a new name");
  program.settle();
  expectNoMessageBox(program, log, "FILE WRITE to a new name asks nothing");
  log.check(fileExists(codes), "FILE WRITE creates the file");
  if (fileExists(codes)) {
    log.expectText(asText(readWholeFile(codes)), first, "the new file holds the code field");
  }
  log.expectText(program.itemText(kIdFileNameField), codes, "the file-name field shows the path");

  program.setItemText(kIdCodeField, second);
  fileWrite(program, log, codes, "FILE WRITE to an existing file, No");
  expectOneMessageBox(program, log, "FILE OVERWRITE YES/NO?", {IDYES, IDNO}, program.mainDialog(),
                      IDNO, "FILE WRITE to an existing file, No");
  log.expectText(asText(readWholeFile(codes)), first, "after No the file is as it was");

  fileWrite(program, log, codes, "FILE WRITE to an existing file, Yes");
  expectOneMessageBox(program, log, "FILE OVERWRITE YES/NO?", {IDYES, IDNO}, program.mainDialog(),
                      IDYES, "FILE WRITE to an existing file, Yes");
  log.expectText(asText(readWholeFile(codes)), second, "after Yes the file holds the new text");

  program.click(kIdCodeClear);
  expectNoMessageBox(program, log, "CODE CLEAR asks nothing");
  log.expectText(program.itemText(kIdCodeField), "", "CODE CLEAR empties the code field");
  log.expectText(program.itemText(kIdFileNameField), codes,
                 "CODE CLEAR leaves the file-name field");

  program.clickAsync(kIdFileRead);
  chooseInOpenDialog(program, log, codes, "FILE READ");
  program.settle();
  expectNoMessageBox(program, log, "FILE READ");
  log.expectText(program.itemText(kIdCodeField), second, "FILE READ gives the saved code text");

  // A file another program holds open without sharing can be neither read nor written.
  const std::string held = paths.inWork("held.cod");
  writeWholeFile(held, std::vector<std::uint8_t>{'3', '0'});
  HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  log.check(holder != INVALID_HANDLE_VALUE, "the driver holds held.cod without sharing");
  program.clickAsync(kIdFileRead);
  chooseInOpenDialog(program, log, held, "FILE READ of a held file");
  expectOneMessageBox(program, log, "FILE NOT OPEN", {IDOK}, program.mainDialog(), IDOK,
                      "FILE READ of a held file");
  log.expectText(program.itemText(kIdCodeField), second, "the code field keeps its text");
  fileWrite(program, log, held, "FILE WRITE to a held file");
  expectOneMessageBox(program, log, "FILE NOT OPEN \n NO WRITE", {IDOK}, program.mainDialog(), IDOK,
                      "FILE WRITE to a held file");
  CloseHandle(holder);
  log.expectText(asText(readWholeFile(held)), "30", "the held file keeps its content");

  expectEscapeEnds(program, log);
  return 0;
}

// A code file with LF alone between its lines, as many editors save it: FILE READ puts its
// bytes into the code field unchanged, CODE SET reads it as the line format does (the first
// character after each LF is passed over, so only the first code is applied), and FILE WRITE
// saves the same bytes.
int lfOnlyFile(const Paths& paths, CheckLog& log) {
  const std::string memory = paths.inWork("memory.bin");
  const std::string codes = paths.inWork("lf.cod");
  const std::string copy = paths.inWork("lf-copy.cod");
  const std::string text = "801F1234,1234 first\n301F1233,0012 second\n301F1235,0013 third\n";
  std::vector<std::uint8_t> want = patternMemory();
  writeWholeFile(memory, want);
  writeWholeFile(codes, std::vector<std::uint8_t>(text.begin(), text.end()));
  DeleteFileA(copy.c_str());

  ProgramUnderTest program(paths.simProgram(), "", simEnvironment(memory, ""));
  program.waitMainDialog();
  program.clickAsync(kIdFileRead);
  chooseInOpenDialog(program, log, codes, "FILE READ of an LF-only file");
  program.settle();
  expectNoMessageBox(program, log, "FILE READ of an LF-only file");
  log.expectText(program.itemText(kIdCodeField), text, "the code field holds the file's bytes");

  program.click(kIdCodeSet);
  expectNoMessageBox(program, log, "CODE SET of the LF-only text");
  want[0x1F1234] = 0x34;
  want[0x1F1235] = 0x12;
  expectMemory(log, memory, want, "CODE SET of the LF-only text applies the first code only");

  fileWrite(program, log, copy, "FILE WRITE of the LF-only text");
  program.settle();
  log.check(fileExists(copy), "FILE WRITE creates the copy");
  if (fileExists(copy)) {
    log.expectText(asText(readWholeFile(copy)), text, "the copy holds the file's bytes");
  }
  expectEscapeEnds(program, log);
  return 0;
}

// zekucode.exe talks to the port itself; under Wine there is no GiveIO and no port right.
int directPort(const Paths& paths, CheckLog& log) {
  ProgramUnderTest program(paths.directProgram(), "", {});
  expectStartupBox(program, log, "ERR NO RESPONSE", "zekucode.exe");
  program.setItemText(kIdCodeField, kProbeCode);
  program.click(kIdCodeSet);
  expectOneMessageBox(program, log, "ERR NO RESPONSE", {IDOK}, nullptr, IDOK,
                      "zekucode.exe: CODE SET");
  expectEscapeEnds(program, log);
  return 0;
}

// The direct port itself, in this process: under Wine the port instructions fault, and each
// fault is one instruction stepped over, not a crash.
int directPortDevice(const Paths&, CheckLog& log) {
  openAndCloseGiveIoDevice();
  DirectPort port;
  const std::uint32_t before = DirectPort::faultedAccesses();
  log.check(!port.claim(0x378), "claim(378h) fails without port rights");
  log.expectNumber(DirectPort::faultedAccesses() - before, 1, "the claim probes once");
  const std::string reason = port.failureReason();
  log.check(reason.find("0378h") != std::string::npos,
            "the failure reason names the port (\"" + reason + "\")");
  log.expectNumber(port.readByte(0x379), 0xFF, "a faulted read gives FFh");
  port.writeByte(0x378, 0x10);
  log.expectNumber(DirectPort::faultedAccesses() - before, 3, "one fault per access");
  log.check(!port.claim(0x278), "claim(278h) fails as well");

  // After another way to the port failed, the reason names both, that one first.
  DirectPort fallback("inpout32.dll not found");
  log.check(!fallback.claim(0x378), "the fallback's claim(378h) fails too");
  log.expectText(fallback.failureReason(),
                 "inpout32.dll not found; GiveIO: the port instructions fault at 0378h",
                 "the fallback's reason names every way tried");
  return 0;
}

// The device zekucode.exe and zekucode-cli.exe get from the platform. A process that has not
// taken the GiveIO step yet (the command-line tool has no field set-up) takes it at the first
// claim, not before: the window's own step at its field set-up stays its only one.
int platformPortDevice(const Paths&, CheckLog& log) {
  log.check(!giveIoDeviceOpened(), "a fresh process has not taken the GiveIO step");
  const std::unique_ptr<PortDevice> port = makePlatformPortDevice();
  log.check(!giveIoDeviceOpened(), "making the device opens nothing yet");
  log.check(!port->claim(0x378), "claim(378h) fails without port rights");
  log.check(giveIoDeviceOpened(), "the first claim took the GiveIO step");
  // No inpout32.dll beside the driver: both ways were tried, InpOut32 first.
  log.expectText(port->failureReason(),
                 "inpout32.dll not found; GiveIO: the port instructions fault at 0378h",
                 "the failure reason names every way tried and the port");
  return 0;
}

// A -sim program told something it cannot use says so and does not open its dialog.
int badSimSettings(const Paths& paths, CheckLog& log) {
  const std::string shortFile = paths.inWork("short.bin");
  writeWholeFile(shortFile, std::vector<std::uint8_t>(100, 0));
  struct Row {
    const char* what;
    std::string memory;
    const char* fault;
    const char* mentions;
  };
  const Row rows[] = {
      {"unknown fault name", "", "bogus", "bogus"},
      {"memory file of the wrong size", shortFile, "", "short.bin"},
  };
  for (const Row& row : rows) {
    ProgramUnderTest program(paths.simProgram(), "", simEnvironment(row.memory, row.fault));
    HWND box = program.waitMessageBox(kStartTimeoutMs);
    log.check(box != nullptr, std::string(row.what) + ": a box says so");
    if (box == nullptr) continue;
    const MessageBoxView view = viewMessageBox(box);
    log.check(
        view.text.find(row.mentions) != std::string::npos,
        std::string(row.what) + ": the box names " + row.mentions + " (\"" + view.text + "\")");
    log.check(program.findMainDialog() == nullptr, std::string(row.what) + ": no dialog is opened");
    answerMessageBox(box, IDOK);
    DWORD exitCode = 0;
    const bool ended = program.waitExit(kStepTimeoutMs, &exitCode);
    log.check(ended, std::string(row.what) + ": the program ends");
    if (ended) log.expectNumber(exitCode, 1, std::string(row.what) + ": exit code");
  }
  std::vector<std::uint8_t> unchanged = readWholeFile(shortFile);
  log.expectNumber(static_cast<long long>(unchanged.size()), 100,
                   "the wrong-size memory file is left as it was");
  return 0;
}

// zekucode-cli.exe holds a frozen entry of a watch list: the first period puts lives back from
// 2 to 9 and writes that byte only, the periods after it find 9 and write nothing. The watch
// runs until the driver ends it.
int cliWatchList(const Paths& paths, CheckLog& log) {
  const std::string memory = paths.inWork("cli-memory.bin");
  std::vector<std::uint8_t> start = patternMemory();
  start[0x1F1234] = 2;
  writeWholeFile(memory, start);
  const std::string list = paths.inWork("game.watch");
  const std::string text = "# lives held at 9\r\n801F1234 8 Lives = 9\r\n80100100 32 Score\r\n";
  writeWholeFile(list, std::vector<std::uint8_t>(text.begin(), text.end()));
  const ConsoleRun run =
      runConsoleProgram(paths.bin + "\\zekucode-cli.exe",
                        "--sim " + memory + " -v watch --list " + list + " --every 0.2", {},
                        paths.inWork("cli-output.txt"), 4000);
  const auto has = [&](const std::string& part) {
    return run.output.find(part) != std::string::npos;
  };
  log.check(!run.ended, "the watch runs until it is ended");
  log.check(has("Lives  801F1234           9 (0x09)        frozen, was 2\r\n"),
            "the first period puts lives back from 2");
  log.check(has("Lives  801F1234           9 (0x09)        frozen\r\n"),
            "later periods find lives held");
  std::uint32_t scoreValue = 0;
  for (std::uint32_t i = 4; i-- > 0;) scoreValue = scoreValue << 8 | patternByte(0x100100 + i);
  char score[48];
  std::snprintf(score, sizeof score, "Score  80100100  %10u (0x%08X)\r\n",
                static_cast<unsigned>(scoreValue), static_cast<unsigned>(scoreValue));
  log.check(has(score), std::string("the score is shown: ") + score);
  log.check(has("watch: read 1: 5 bytes read, 1 written"), "the first period writes one byte");
  log.check(has("watch: read 2: 5 bytes read, 0 written"), "the second writes none");
  std::vector<std::uint8_t> want = patternMemory();
  want[0x1F1234] = 9;
  expectMemory(log, memory, want, "only lives changed in console memory");
  return 0;
}

// zekucode-cli.exe freezes lives beside a running game (ZEKUCODE_SIM_GAME): the game counts
// every conversation at 801F1280 and takes a life at each. Each period reads (one tick) and
// puts the lives back with their read-back in one conversation (one more), so the n-th period
// shows the counter at 2n - 1 when no increment is lost, and no read-back fails.
int cliSimGame(const Paths& paths, CheckLog& log) {
  const std::string memory = paths.inWork("game-memory.bin");
  writeWholeFile(memory, std::vector<std::uint8_t>(kMemoryImageSize, 0));
  const std::string list = paths.inWork("freeze.watch");
  const std::string text = "801F1234 8 Lives = 9\r\n801F1280 32 Counter\r\n";
  writeWholeFile(list, std::vector<std::uint8_t>(text.begin(), text.end()));
  const ConsoleRun run =
      runConsoleProgram(paths.bin + "\\zekucode-cli.exe",
                        "--sim " + memory + " watch --list " + list + " --every 0.1",
                        {{"ZEKUCODE_SIM_GAME", "counter:801F1280,lives:801F1234:1"}},
                        paths.inWork("game-output.txt"), 4000);
  log.check(!run.ended, "the watch runs until it is ended");
  log.check(run.output.find("verify failed") == std::string::npos, "no read-back fails");
  std::vector<unsigned long> counters;
  const std::string row = "Counter  801F1280  ";
  for (std::size_t at = run.output.find(row); at != std::string::npos;
       at = run.output.find(row, at + 1)) {
    counters.push_back(std::strtoul(run.output.c_str() + at + row.size(), nullptr, 10));
  }
  log.check(counters.size() >= 5,
            "the periods show the counter (" + std::to_string(counters.size()) + " periods)");
  bool everyIncrementKept = true;
  for (std::size_t n = 0; n < counters.size(); ++n) {
    everyIncrementKept = everyIncrementKept && counters[n] == 2 * n + 1;
  }
  log.check(everyIncrementKept, "the n-th period shows the counter at 2n - 1");
  const ConsoleRun peek =
      runConsoleProgram(paths.bin + "\\zekucode-cli.exe",
                        "--sim " + memory + " --sim-game counter:801F1280 peek 801F1280 --size 32",
                        {}, paths.inWork("game-peek.txt"), kStepTimeoutMs);
  log.check(peek.ended && peek.exitCode == 0, "peek reads the counter");
  const unsigned long last = counters.empty() ? 0 : counters.back();
  const unsigned long finalValue = std::strtoul(peek.output.c_str(), nullptr, 10);
  log.check(finalValue >= last + 2, "the counter went on from " + std::to_string(last) + " to " +
                                        std::to_string(finalValue) + ", never set back");
  return 0;
}

using Scenario = std::function<int(const Paths&, CheckLog&)>;

const std::map<std::string, Scenario>& scenarios() {
  static const std::map<std::string, Scenario> table = {
      {"start-no-argument", startNoArgument},
      {"start-argument-2", startArgument2},
      {"start-argument-3bc", startArgument3bc},
      {"code-set", codeSet},
      {"fault-silent", faultSilent},
      {"fault-no-game", faultNoGame},
      {"fault-read-sum", faultReadSum},
      {"fault-write-sum", faultWriteSum},
      {"auto-run", autoRun},
      {"help", help},
      {"file-commands", fileCommands},
      {"lf-only-file", lfOnlyFile},
      {"open-at-start", openAtStart},
      {"direct-port", directPort},
      {"direct-port-device", directPortDevice},
      {"platform-port-device", platformPortDevice},
      {"bad-sim-settings", badSimSettings},
      {"cli-watch-list", cliWatchList},
      {"cli-sim-game", cliSimGame},
      {"inpout-code-set", inpoutCodeSet},
      {"inpout-faults", inpoutFaults},
      {"inpout-fallback", inpoutFallback},
      {"inpout-cli", inpoutCli},
      {"inpout-port-device", inpoutPortDevice},
  };
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: zekucode-ui-driver SCENARIO BIN_DIR WORK_DIR [SHOT_DIR]\n");
    for (const auto& entry : scenarios()) std::fprintf(stderr, "  %s\n", entry.first.c_str());
    return 2;
  }
  const auto found = scenarios().find(argv[1]);
  if (found == scenarios().end()) {
    std::fprintf(stderr, "zekucode-ui-driver: no scenario %s\n", argv[1]);
    return 2;
  }
  Paths paths{argv[2], argv[3], argc > 4 ? argv[4] : ""};
  CheckLog log;
  try {
    found->second(paths, log);
  } catch (const ScenarioAbort& abort) {
    log.check(false, "scenario stopped: " + abort.what);
  }
  std::printf("%s: %d checks, %d failed\n", argv[1], log.checks(), log.failures());
  return log.failures() == 0 && log.checks() > 0 ? 0 : 1;
}
