// A stand-in for inpout32.dll in the Windows tests: the virtual adapter behind the library's
// port functions, its memory file and fault read from ZEKUCODE_SIM_RAM and ZEKUCODE_SIM_FAULT
// as the -sim programs read them. Built twice: with an open driver, and with
// ZEKUCODE_STANDIN_DRIVER_CLOSED, whose IsInpOutDriverOpen says no while its port functions
// still reach the adapter, so a program that used them anyway would be seen doing so.
// ZEKUCODE_STANDIN_TRACE=FILE writes one line per port call: "R 0379 87", "W 0378 13".
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "adapter_sim/virtual_adapter.h"
#include "platform/win32/inpout32_functions.h"

namespace {

struct StandIn {
  std::unique_ptr<VirtualAdapter> adapter;  // null when the settings cannot be used
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace{nullptr, std::fclose};
};

StandIn makeStandIn() {
  StandIn standIn;
  std::string error;
  standIn.adapter = makeVirtualAdapterFromEnvironment(error);
  if (standIn.adapter == nullptr) {
    std::fprintf(stderr, "inpout32.dll stand-in: %s\n", error.c_str());
  }
  const char* trace = std::getenv("ZEKUCODE_STANDIN_TRACE");
  if (trace != nullptr && *trace != '\0') standIn.trace.reset(std::fopen(trace, "wb"));
  return standIn;
}

// Made at the first call, not in DllMain, where opening files is not safe; gone, and its files
// closed, when the library is unloaded.
StandIn& standIn() {
  static StandIn instance = makeStandIn();
  return instance;
}

void traceCall(char kind, USHORT port, UCHAR value) {
  if (standIn().trace == nullptr) return;
  std::fprintf(standIn().trace.get(), "%c %04X %02X\n", kind, port, value);
  std::fflush(standIn().trace.get());
}

}  // namespace

BOOL WINAPI IsInpOutDriverOpen() {
#ifdef ZEKUCODE_STANDIN_DRIVER_CLOSED
  return FALSE;
#else
  return standIn().adapter != nullptr ? TRUE : FALSE;
#endif
}

UCHAR WINAPI DlPortReadPortUchar(USHORT port) {
  const UCHAR value = standIn().adapter != nullptr ? standIn().adapter->readByte(port) : 0xFF;
  traceCall('R', port, value);
  return value;
}

void WINAPI DlPortWritePortUchar(USHORT port, UCHAR value) {
  if (standIn().adapter != nullptr) standIn().adapter->writeByte(port, value);
  traceCall('W', port, value);
}
