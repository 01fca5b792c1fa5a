// What the UI driver's scenarios share: the folders they work in, the console memory they
// start from, and the checks that several of them make.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/win32/driver/ui_session.h"

struct Paths {
  std::string bin;
  std::string work;
  std::string screenshots;  // empty: none taken

  std::string simProgram() const { return bin + "\\zekucode-sim.exe"; }
  std::string directProgram() const { return bin + "\\zekucode.exe"; }
  std::string inWork(const std::string& name) const { return work + "\\" + name; }
  // The inpout32.dll stand-ins, built in test-fixtures/ beside the program folder, never in it.
  std::string inpoutStandIn(const std::string& variant) const {
    return bin + "\\..\\test-fixtures\\inpout32-" + variant + "\\inpout32.dll";
  }
};

// The console memory the scenarios start from: every byte differs from its neighbours, so a
// write to a wrong offset shows.
std::uint8_t patternByte(std::uint32_t offset);
std::vector<std::uint8_t> patternMemory();

// Compares the memory file with what it should hold and names the first differences.
void expectMemory(CheckLog& log, const std::string& path, const std::vector<std::uint8_t>& want,
                  const std::string& what);

// A picture of the whole screen into the screenshot folder, when there is one.
void screenshot(const Paths& paths, const std::string& name);

void expectEscapeEnds(ProgramUnderTest& program, CheckLog& log);

// The memory file path and the settings every scenario passes to the virtual adapter.
std::vector<std::pair<std::string, std::string>> simEnvironment(const std::string& memoryFile,
                                                                const std::string& fault);

// The start-up check's box comes while the dialog is still being set up, before it is shown.
void expectStartupBox(ProgramUnderTest& program, CheckLog& log, const std::string& text,
                      const std::string& what);

// A code that shows whether CODE SET reached the adapter: byte 0 of console memory.
inline constexpr char kProbeCode[] = "30000000,0077 probe\r\n";

// Runs kProbeCode with CODE SET: without a box and with byte 0 changed when it reaches the
// adapter, else with one "ERR NO RESPONSE" box and the memory file unchanged.
void expectProbe(ProgramUnderTest& program, CheckLog& log, const std::string& memoryFile,
                 bool reaches, const std::string& what);

// A code text with every kind of code, and the memory it must leave from patternMemory().
struct CodeSetCase {
  std::string codeText;
  std::vector<std::uint8_t> want;
};
CodeSetCase codeSetCase();

struct FaultCase {
  const char* fault;
  const char* startupText;  // null: the start-up check passes
  const char* codeSetText;
};

// Starts the program over an adapter with the row's fault and checks the one box at start-up
// and the one at CODE SET, and that a failed read pass leaves console memory untouched. The
// label goes in front of every check's text.
void expectFaultReported(const Paths& paths, CheckLog& log, const std::string& program,
                         const std::string& label, const FaultCase& row);
