// The Windows program's entry: installs the Win32 dialog services and the port device, then
// hands the command line to the front end. Built twice: zekucode.exe with the platform's port
// device, zekucode-sim.exe (ZEKUCODE_VIRTUAL_ADAPTER) with the virtual adapter.
#include <windows.h>

#include <memory>

#include "adapter_link/port_device.h"
#include "common/default_port.h"
#include "front_end/main_dialog.h"
#include "front_end/program_texts.h"
#include "platform/win32/win32_dialog_services.h"

#ifdef ZEKUCODE_VIRTUAL_ADAPTER
#include <string>

#include "adapter_sim/virtual_adapter.h"
#else
#include "platform/platform_port.h"
#endif

namespace {

#ifdef ZEKUCODE_VIRTUAL_ADAPTER
// Exit code when ZEKUCODE_SIM_RAM or ZEKUCODE_SIM_FAULT cannot be used.
constexpr int kBadSimulatorSetting = 1;
#endif

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  static Win32DialogServices services(instance);
  useDialogServices(&services);

#ifdef ZEKUCODE_VIRTUAL_ADAPTER
  // A run against a memory file or a fault the user did not ask for would mislead: say what is
  // wrong and stop before the window opens.
  std::string error;
  const std::unique_ptr<VirtualAdapter> adapter = makeVirtualAdapterFromEnvironment(error);
  if (!adapter) {
    MessageBoxA(nullptr, error.c_str(), kProgramName, MB_OK);
    return kBadSimulatorSetting;
  }
  usePortDevice(adapter.get());
#else
  static const std::unique_ptr<PortDevice> port = makePlatformPortDevice();
  usePortDevice(port.get());
#endif

  // A file name has at most MAX_PATH characters, with its quotes and its end.
  static char fileToOpen[MAX_PATH + 2];
  const char* portText = splitOpenOption(commandLine, fileToOpen, sizeof fileToOpen);
  if ((portText == nullptr || *portText == '\0') && defaultPortText() != nullptr) {
    portText = defaultPortText();
  }
  return programEntry(portText, fileToOpen);
}
