// The UI driver's shared pieces: pattern memory, memory-file checks, screenshots, and the
// start-up, code-set and fault checks that scenarios over different programs repeat.
#include "tests/win32/driver/scenario_support.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "common/app_state.h"
#include "front_end/dialog_template.h"

namespace {

// Builds one code line up to its remark: the type digits, a six-digit offset, a comma and a
// four-digit value. The caller adds the remark and the line end.
std::string wordCode(const char* type, std::uint32_t offset, std::uint32_t value) {
  return std::string(type) + hex(offset, 6) + "," + hex(value, 4);
}

// The low byte comes first, so offset 0 with bytes 5A and 61 gives 0x615A.
std::uint32_t patternWord(std::uint32_t offset) {
  return patternByte(offset) | (patternByte(offset + 1) << 8);
}

}  // namespace

// Only the low eight bits of the sum are kept. Neighbours differ by 7, or by 10 where the offset
// crosses a multiple of 256: byte 0xFF is 0x53 and byte 0x100 is 0x5D.
std::uint8_t patternByte(std::uint32_t offset) {
  return static_cast<std::uint8_t>(offset * 7 + (offset >> 8) * 3 + 0x5A);
}

std::vector<std::uint8_t> patternMemory() {
  std::vector<std::uint8_t> memory(kMemoryImageSize);
  for (std::uint32_t i = 0; i < kMemoryImageSize; ++i) memory[i] = patternByte(i);
  return memory;
}

void expectMemory(CheckLog& log, const std::string& path, const std::vector<std::uint8_t>& want,
                  const std::string& what) {
  const std::vector<std::uint8_t> have = readWholeFile(path);
  if (have.size() != want.size()) {
    log.expectNumber(static_cast<long long>(have.size()), static_cast<long long>(want.size()),
                     what + ": memory file size");
    // The loop below indexes both vectors by the size of one, so it must not run on unequal sizes.
    return;
  }
  std::string differences;
  int count = 0;
  for (std::uint32_t i = 0; i < have.size(); ++i) {
    if (have[i] == want[i]) continue;
    // All differences are counted, but only the first eight are spelled out.
    if (++count <= 8) {
      differences += " [" + hex(i, 6) + "] " + hex(have[i], 2) + " not " + hex(want[i], 2);
    }
  }
  log.check(count == 0, what + (count == 0 ? ""
                                           : ":" + differences + " (" + std::to_string(count) +
                                                 " bytes differ)"));
}

// import(1) runs as a Linux process, whose handle Wine cannot wait on: the picture is written
// under a temporary name and renamed when complete, and the driver waits for the name.
void screenshot(const Paths& paths, const std::string& name) {
  if (paths.screenshots.empty()) return;
  Sleep(500);  // let the windows finish painting
  const std::string file = paths.screenshots + "/" + name + ".png";
  std::string windowsFile = "Z:" + file;
  for (char& c : windowsFile) {
    if (c == '/') c = '\\';
  }
  // A picture left from an earlier run would end the wait below at once.
  DeleteFileA(windowsFile.c_str());
  const bool started = runHostCommand("/bin/sh -c \"/usr/bin/import -window root png:" + file +
                                      ".part && mv " + file + ".part " + file + "\"");
  // The unsigned difference of tick counts stays right when the counter wraps. A picture that does
  // not come within 20 seconds is only printed, not logged as a failed check.
  const DWORD start = GetTickCount();
  while (started && !fileExists(windowsFile) && GetTickCount() - start < 20000) Sleep(100);
  std::printf("screenshot %s%s\n", file.c_str(),
              fileExists(windowsFile) ? "" : " could not be taken");
}

void expectEscapeEnds(ProgramUnderTest& program, CheckLog& log) {
  program.pressEscape();
  DWORD exitCode = 0xFFFFFFFF;
  const bool ended = program.waitExit(kStepTimeoutMs, &exitCode);
  log.check(ended, "Esc ends the program");
  if (ended) log.expectNumber(exitCode, 0, "exit code after Esc");
}

std::vector<std::pair<std::string, std::string>> simEnvironment(const std::string& memoryFile,
                                                                const std::string& fault) {
  return {{"ZEKUCODE_SIM_RAM", memoryFile}, {"ZEKUCODE_SIM_FAULT", fault}};
}

void expectStartupBox(ProgramUnderTest& program, CheckLog& log, const std::string& text,
                      const std::string& what) {
  HWND box = program.waitMessageBox(kStartTimeoutMs);
  // The dialog must be looked up before the box is answered below, as the check is that it exists
  // but is still hidden at that moment.
  HWND dialog = program.findMainDialog();
  log.check(box != nullptr, what + ": a box comes at start-up");
  log.check(dialog != nullptr && !IsWindowVisible(dialog),
            what + ": the dialog is not shown while the box is open");
  expectOneMessageBox(program, log, text, {IDOK}, nullptr, IDOK, what);
  HWND shown = program.waitMainDialog();
  log.check(IsWindowEnabled(shown) != FALSE, what + ": the dialog opens, usable, after the box");
}

// The expected memory is what the file holds just before the click, so several probes can follow
// each other in one scenario. A probe that should reach the adapter proves a write only if byte 0
// is not 0x77 yet.
void expectProbe(ProgramUnderTest& program, CheckLog& log, const std::string& memoryFile,
                 bool reaches, const std::string& what) {
  std::vector<std::uint8_t> want = readWholeFile(memoryFile);
  program.setItemText(kIdCodeField, kProbeCode);
  program.click(kIdCodeSet);
  if (reaches) {
    expectNoMessageBox(program, log, what);
    want[0] = 0x77;
  } else {
    expectOneMessageBox(program, log, "ERR NO RESPONSE", {IDOK}, nullptr, IDOK, what);
  }
  expectMemory(log, memoryFile, want,
               what + (reaches ? ": CODE SET reaches the adapter at 378h"
                               : ": CODE SET does not reach the adapter at 378h"));
}

// Text and expected bytes are kept in step by hand: a changed code line needs its want lines
// changed too.
CodeSetCase codeSetCase() {
  CodeSetCase codes{"", patternMemory()};
  std::vector<std::uint8_t>& want = codes.want;
  // Each line with the bytes it must change; the comparisons are built from the pattern so
  // that one holds and one fails.
  codes.codeText =
      "801F1234,1234 test1\r\n"
      "301F1233,0012 test2\r\n"
      "#801F0000,1111 a comment line\r\n"
      "32000010,00F0\r\n"
      "81000101,0FF0\r\n"
      "50000302,0001\r\n"
      "30180000,0040\r\n" +
      wordCode("D0", 0x100000, patternWord(0x100000)) + " holds\r\n" + "80100010,BEEF\r\n" +
      wordCode("E0", 0x100020, (patternByte(0x100020) + 1) & 0xFF) + " fails\r\n" +
      "30100021,0055 skipped\r\n";
  // Words are stored low byte first, so 1234 leaves 34 at the lower offset.
  want[0x1F1234] = 0x34;
  want[0x1F1235] = 0x12;
  want[0x1F1233] = 0x12;
  want[0x10] |= 0xF0;
  // The code names the odd offset 0x101, yet the word it masks starts at 0x100: F0 applies there
  // and 0F to the byte after it.
  want[0x100] &= 0xF0;
  want[0x101] &= 0x0F;
  // The 50 line repeats the code after it three times, two bytes further and one higher each time:
  // 40, 41, 42.
  want[0x180000] = 0x40;
  want[0x180002] = 0x41;
  want[0x180004] = 0x42;
  // BEEF lands because the D0 comparison before it holds. The E0 comparison asks for 3B where the
  // pattern has 3A, so the code after it is skipped and byte 0x100021 keeps its pattern value.
  want[0x100010] = 0xEF;
  want[0x100011] = 0xBE;

  return codes;
}

void expectFaultReported(const Paths& paths, CheckLog& log, const std::string& program,
                         const std::string& label, const FaultCase& row) {
  const std::string memory = paths.inWork("memory.bin");
  const std::vector<std::uint8_t> initial = patternMemory();
  // Every case reuses the same file name, so the pattern is written afresh before the program
  // starts.
  writeWholeFile(memory, initial);
  const std::string what = label + "fault " + row.fault;
  ProgramUnderTest running(program, "", simEnvironment(memory, row.fault));
  if (row.startupText != nullptr) {
    expectStartupBox(running, log, row.startupText, what);
  } else {
    running.waitMainDialog();
    expectNoMessageBox(running, log, what + ": start-up check");
  }
  running.setItemText(kIdCodeField, kProbeCode);
  running.click(kIdCodeSet);
  // The picture must be taken before the next check answers the box, and only the run without a
  // label takes it.
  if (label.empty() && std::strcmp(row.fault, "read-sum") == 0) screenshot(paths, "status-box");
  expectOneMessageBox(running, log, row.codeSetText, {IDOK}, nullptr, IDOK, what + ": CODE SET");
  // The write-sum case is left out because its error belongs to the write pass, so unchanged
  // memory is not demanded there.
  if (std::strcmp(row.fault, "write-sum") != 0) {
    expectMemory(log, memory, initial, what + ": console memory untouched");
  }
  expectEscapeEnds(running, log);
}
