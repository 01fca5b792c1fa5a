// Printer-port access through inpout32.dll, loaded at run time: its signed kernel driver gives
// the port to 32-bit programs on 64-bit Windows, where GiveIO cannot load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adapter_link/port_device.h"
#include "platform/win32/inpout32_functions.h"

class InpOutPort : public PortDevice {
 public:
  // Loads the library from the program's own folder or the system folder, finds
  // its functions and asks whether its driver is open. Null, with why not in whyNot, when any
  // of that fails; the library is then unloaded again.
  static std::unique_ptr<InpOutPort> open(std::string& whyNot);
  ~InpOutPort() override;
  InpOutPort(const InpOutPort&) = delete;
  InpOutPort& operator=(const InpOutPort&) = delete;

  // The open driver reaches every I/O address, so any port can be claimed.
  bool claim(std::uint16_t dataAddress) override;
  // One library call each, with the address and value unchanged.
  std::uint8_t readByte(std::uint16_t address) override;
  void writeByte(std::uint16_t address, std::uint8_t value) override;
  // Every claim succeeds.
  const char* failureReason() const override { return ""; }
  // Nothing arbitrates direct port access between processes on Windows: a run has nothing to
  // wait for and nothing to give back.
  bool beginExclusiveUse(std::uint16_t, std::uint32_t) override { return true; }
  void endExclusiveUse() override {}

 private:
  InpOutPort(HMODULE library, DlPortReadPortUcharFunction read, DlPortWritePortUcharFunction write);

  HMODULE library_;
  DlPortReadPortUcharFunction read_;
  DlPortWritePortUcharFunction write_;
};
