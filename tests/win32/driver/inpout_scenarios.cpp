// The UI driver's scenarios for port access through inpout32.dll: the real zekucode.exe and
// zekucode-cli.exe, each copied into a folder of its own with a stand-in of the library beside
// it (or none), over the virtual adapter that the stand-in carries.
#include "tests/win32/driver/inpout_scenarios.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_messages.h"
#include "front_end/dialog_template.h"
#include "platform/platform_port.h"
#include "platform/win32/inpout_port.h"
#include "tests/win32/driver/scenario_support.h"
#include "tests/win32/driver/ui_session.h"

namespace {

// The stand-in variants, as tests/win32/inpout_standin builds them.
constexpr char kDriverOpen[] = "driver-open";
constexpr char kDriverClosed[] = "driver-closed";

constexpr char kNotFound[] = "inpout32.dll not found";
constexpr char kDriverNotOpen[] = "inpout32.dll: driver not open - run once as administrator";
constexpr char kGiveIoFaults[] = "GiveIO: the port instructions fault";

void copyOrAbort(const std::string& from, const std::string& to) {
  if (CopyFileA(from.c_str(), to.c_str(), FALSE) == 0) {
    throw ScenarioAbort{"cannot copy " + from + " to " + to + " (error " +
                        std::to_string(GetLastError()) + ")"};
  }
}

// A folder of the scenario's own, holding nothing but what the row puts there.
std::string ownFolder(const Paths& paths, const std::string& name) {
  const std::string folder = paths.inWork(name);
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// A copy of the program in its own folder, with the stand-in variant beside it (null: none).
// Windows looks for a DLL in the program's folder first.
std::string programBeside(const Paths& paths, const std::string& folderName, const char* program,
                          const char* standIn) {
  const std::string folder = ownFolder(paths, folderName);
  const std::string copy = folder + "\\" + program;
  copyOrAbort(paths.bin + "\\" + program, copy);
  if (standIn != nullptr) copyOrAbort(paths.inpoutStandIn(standIn), folder + "\\inpout32.dll");
  return copy;
}

// For a library loaded into this process: its getenv reads the C runtime's copy of the
// environment, which SetEnvironmentVariableA does not change and _putenv does. Empty removes.
void setEnvironmentHere(const std::string& name, const std::string& value) {
  _putenv((name + "=" + value).c_str());
}

// A folder the DLL search of this process takes, for as long as the object lives.
class AddedLibraryFolder {
 public:
  explicit AddedLibraryFolder(const std::string& folder)
      : cookie_(AddDllDirectory(std::wstring(folder.begin(), folder.end()).c_str())) {
    if (cookie_ == nullptr) throw ScenarioAbort{"cannot add " + folder + " to the DLL search"};
  }
  ~AddedLibraryFolder() { RemoveDllDirectory(cookie_); }
  AddedLibraryFolder(const AddedLibraryFolder&) = delete;
  AddedLibraryFolder& operator=(const AddedLibraryFolder&) = delete;

 private:
  DLL_DIRECTORY_COOKIE cookie_;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// The same codes on zekucode-sim.exe and on zekucode.exe over the stand-in: the start-up
// check passes on both and both memory files end the same, and as they must.
int inpoutCodeSet(const Paths& paths, CheckLog& log) {
  const CodeSetCase codes = codeSetCase();
  struct Run {
    const char* what;
    std::string program;
    std::string memory;
  };
  const Run runs[] = {
      {"zekucode-sim.exe", paths.simProgram(), paths.inWork("sim-memory.bin")},
      {"zekucode.exe over inpout32.dll",
       programBeside(paths, "inpout", "zekucode.exe", kDriverOpen),
       paths.inWork("inpout-memory.bin")},
  };
  for (const Run& run : runs) {
    const std::string what = run.what;
    writeWholeFile(run.memory, patternMemory());
    ProgramUnderTest program(run.program, "", simEnvironment(run.memory, ""));
    program.waitMainDialog();
    expectNoMessageBox(program, log, what + ": start-up check");
    program.setItemText(kIdCodeField, codes.codeText);
    program.click(kIdCodeSet);
    expectNoMessageBox(program, log, what + ": CODE SET");
    expectMemory(log, run.memory, codes.want, what + ": CODE SET changes exactly the coded bytes");
    expectEscapeEnds(program, log);
  }
  expectMemory(log, runs[1].memory, readWholeFile(runs[0].memory),
               "zekucode.exe over inpout32.dll leaves the memory file as zekucode-sim.exe does");
  return 0;
}

// Each fault of the adapter behind the stand-in reaches the one status box it has on -sim.
int inpoutFaults(const Paths& paths, CheckLog& log) {
  const std::string program = programBeside(paths, "inpout", "zekucode.exe", kDriverOpen);
  const FaultCase rows[] = {
      {"silent", "ERR NO RESPONSE", "ERR NO RESPONSE"},
      {"no-game", "NOT GAME RUN", "NOT GAME RUN"},
      {"read-sum", nullptr, "READ DATA SUM ERR"},
      {"write-sum", nullptr, "WRITE DATA SUM ERR"},
  };
  for (const FaultCase& row : rows) {
    expectFaultReported(paths, log, program, "zekucode.exe over inpout32.dll, ", row);
  }
  return 0;
}

// Without a usable library zekucode.exe falls back to the direct port, which Wine refuses. The
// memory file is there all the same: a program that used the closed stand-in anyway would
// reach the adapter, and the check would see it.
int inpoutFallback(const Paths& paths, CheckLog& log) {
  struct Row {
    const char* what;
    const char* folder;
    const char* standIn;
  };
  const Row rows[] = {
      {"zekucode.exe with an inpout32.dll whose driver is not open", "closed", kDriverClosed},
      {"zekucode.exe without inpout32.dll", "none", nullptr},
  };
  for (const Row& row : rows) {
    const std::string program = programBeside(paths, row.folder, "zekucode.exe", row.standIn);
    const std::string memory = paths.inWork(std::string(row.folder) + "-memory.bin");
    writeWholeFile(memory, patternMemory());
    ProgramUnderTest running(program, "", simEnvironment(memory, ""));
    expectStartupBox(running, log, "ERR NO RESPONSE", row.what);
    expectProbe(running, log, memory, false, row.what);
    expectEscapeEnds(running, log);
  }
  return 0;
}

// zekucode-cli.exe chooses the same way: set and check over the stand-in, and check's reasons
// when neither way works.
int inpoutCli(const Paths& paths, CheckLog& log) {
  const CodeSetCase codes = codeSetCase();
  const std::string codeFile = paths.inWork("codes.cod");
  writeWholeFile(codeFile, std::vector<std::uint8_t>(codes.codeText.begin(), codes.codeText.end()));
  struct Row {
    const char* what;
    const char* folder;
    const char* standIn;
    std::string arguments;
    DWORD exitCode;
    std::vector<std::string> mentions;
    bool changesMemory;
  };
  const Row rows[] = {
      {"set over inpout32.dll",
       "open",
       kDriverOpen,
       "--port 378 set " + codeFile,
       kExitOk,
       {},
       true},
      {"check over inpout32.dll", "open", kDriverOpen, "--port 378 check", kExitOk, {}, false},
      {"check with an inpout32.dll whose driver is not open",
       "closed",
       kDriverClosed,
       "--port 378 check",
       kExitIoError,
       {kDriverNotOpen, kGiveIoFaults},
       false},
      {"check without inpout32.dll",
       "none",
       nullptr,
       "--port 378 check",
       kExitIoError,
       {kNotFound, kGiveIoFaults},
       false},
  };
  for (const Row& row : rows) {
    const std::string what = std::string("zekucode-cli.exe ") + row.what;
    const std::string program = programBeside(paths, row.folder, "zekucode-cli.exe", row.standIn);
    const std::string memory = paths.inWork("cli-memory.bin");
    writeWholeFile(memory, patternMemory());
    const ConsoleRun run = runConsoleProgram(program, row.arguments, simEnvironment(memory, ""),
                                             paths.inWork("cli-output.txt"));
    log.check(run.ended, what + ": ends");
    log.expectNumber(run.exitCode, row.exitCode, what + ": exit status");
    for (const std::string& part : row.mentions) {
      log.check(contains(run.output, part), what + ": says \"" + part + "\"");
    }
    expectMemory(log, memory, row.changesMemory ? codes.want : patternMemory(),
                 what + (row.changesMemory ? ": changes exactly the coded bytes"
                                           : ": leaves console memory as it was"));
  }
  return 0;
}

// The port device itself, in this process: each failure of the library says why, and with the
// open stand-in every access is one library call, in order, address and value unchanged (the
// stand-in's trace shows the calls it got). Then the platform factory over the same folders.
int inpoutPortDevice(const Paths& paths, CheckLog& log) {
  const std::string empty = ownFolder(paths, "no-library");
  const std::string closed = ownFolder(paths, "closed");
  const std::string open = ownFolder(paths, "open");
  copyOrAbort(paths.inpoutStandIn(kDriverClosed), closed + "\\inpout32.dll");
  copyOrAbort(paths.inpoutStandIn(kDriverOpen), open + "\\inpout32.dll");
  const std::string trace = paths.inWork("trace.txt");
  setEnvironmentHere("ZEKUCODE_SIM_RAM", "");
  setEnvironmentHere("ZEKUCODE_SIM_FAULT", "");
  setEnvironmentHere("ZEKUCODE_STANDIN_TRACE", trace);

  struct Refusal {
    const char* what;
    const std::string* folder;
    const char* reason;
    const std::string* currentFolder;  // null: as it is
  };
  const Refusal refusals[] = {
      {"no inpout32.dll", &empty, kNotFound, nullptr},
      {"an inpout32.dll whose driver is not open", &closed, kDriverNotOpen, nullptr},
      // Someone else's library in the current folder (or on PATH) is never loaded.
      {"an inpout32.dll only in the current folder", &empty, kNotFound, &open},
  };
  char startFolder[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, startFolder);
  for (const Refusal& row : refusals) {
    const AddedLibraryFolder added(*row.folder);
    if (row.currentFolder != nullptr) SetCurrentDirectoryA(row.currentFolder->c_str());
    std::string whyNot;
    const std::unique_ptr<InpOutPort> port = InpOutPort::open(whyNot);
    log.check(port == nullptr, std::string(row.what) + ": the library is not used");
    log.expectText(whyNot, row.reason, std::string(row.what) + ": the reason");
    log.check(GetModuleHandleA("inpout32.dll") == nullptr,
              std::string(row.what) + ": no inpout32.dll stays loaded");
    SetCurrentDirectoryA(startFolder);
  }

  std::string whyNot;
  std::unique_ptr<InpOutPort> port;
  {
    const AddedLibraryFolder added(open);
    port = InpOutPort::open(whyNot);
  }
  log.check(port != nullptr, "the open stand-in is used (\"" + whyNot + "\")");
  if (port != nullptr) {
    log.check(port->claim(0x378) && port->claim(0xD010), "ports 378h and D010h can be claimed");
    port->writeByte(0x378, 0x10);
    const std::uint8_t status = port->readByte(0x379);
    const std::uint8_t high = port->readByte(0xD011);
    port->writeByte(0xD012, 0x00);
    port.reset();  // unloads the library, which closes its trace
    log.check(GetModuleHandleA("inpout32.dll") == nullptr, "the library is unloaded with the port");
    const std::vector<std::uint8_t> bytes = readWholeFile(trace);
    log.expectText(
        std::string(bytes.begin(), bytes.end()),
        "W 0378 10\nR 0379 " + hex(status, 2) + "\nR D011 " + hex(high, 2) + "\nW D012 00\n",
        "one library call per access, in order, with addresses and values unchanged");
  }

  // The programs' factory takes the library when it is usable, and only then.
  setEnvironmentHere("ZEKUCODE_STANDIN_TRACE", "");
  for (const Refusal& row : refusals) {
    const AddedLibraryFolder added(*row.folder);
    if (row.currentFolder != nullptr) SetCurrentDirectoryA(row.currentFolder->c_str());
    const std::unique_ptr<PortDevice> chosen = makePlatformPortDevice();
    SetCurrentDirectoryA(startFolder);
    log.check(dynamic_cast<InpOutPort*>(chosen.get()) == nullptr,
              std::string(row.what) + ": the platform device is the direct port");
    log.check(!chosen->claim(0x378), std::string(row.what) + ": which Wine refuses");
    log.expectText(chosen->failureReason(),
                   std::string(row.reason) + "; GiveIO: the port instructions fault at 0378h",
                   std::string(row.what) + ": the reason names both ways");
  }
  const AddedLibraryFolder added(open);
  const std::unique_ptr<PortDevice> chosen = makePlatformPortDevice();
  log.check(dynamic_cast<InpOutPort*>(chosen.get()) != nullptr,
            "the open stand-in: the platform device is InpOut32");
  return 0;
}
