// The seam between the link and the machine: one byte in from, or out to, a 16-bit I/O
// address, at once and in program order, and the claim of a port for a run. A process
// installs its device once at start.
#pragma once

#include <cstdint>
#include <string>

// Every method is pure: a device says what each one does for it, and a device in front of
// another (derived from ForwardingPortDevice) hands on all six, so none of them can fall back
// to doing nothing for a real device behind a wrapper.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // Called by selectPort for a nonzero data-register address. False means the port cannot be
  // used (no such port, no permission); the link then treats it as not selected.
  virtual bool claim(std::uint16_t dataAddress) = 0;
  virtual std::uint8_t readByte(std::uint16_t address) = 0;
  virtual void writeByte(std::uint16_t address, std::uint8_t value) = 0;
  // Why the last claim or beginExclusiveUse failed, for callers that can show it; empty when
  // it did not.
  virtual const char* failureReason() const = 0;
  // A run of conversations (a CODE SET, a dump) with the port at dataAddress has the device
  // to itself: another process's run waits until endExclusiveUse. Waits up to
  // waitMilliseconds for another process's run to end; false, with failureReason(), when it
  // has not. Any other trouble with the port is left to claim. A device no other process can
  // reach returns true and has nothing to give back.
  virtual bool beginExclusiveUse(std::uint16_t dataAddress, std::uint32_t waitMilliseconds) = 0;
  virtual void endExclusiveUse() = 0;
};

// How long a run waits for another process to finish its run on the same device.
inline constexpr std::uint32_t kExclusiveUseWaitMilliseconds = 5000;
// A wait as the devices' messages give it: "5 s", or "300 ms" below whole seconds.
std::string waitText(std::uint32_t waitMilliseconds);

// The installed device held for one run with the port that the low 16 bits of portBase name
// (as selectPort takes them), and let go when this goes away. held() is false when another
// process kept the device past the wait; with no device installed there is nothing to hold
// and it is true.
class ExclusivePortUse {
 public:
  explicit ExclusivePortUse(std::uint32_t portBase,
                            std::uint32_t waitMilliseconds = kExclusiveUseWaitMilliseconds);
  ~ExclusivePortUse();
  ExclusivePortUse(const ExclusivePortUse&) = delete;
  ExclusivePortUse& operator=(const ExclusivePortUse&) = delete;

  bool held() const { return held_; }

 private:
  PortDevice* device_;
  bool held_;
};

// Installs the device every later access goes to. Without one, no port can be claimed.
void usePortDevice(PortDevice* device);
PortDevice* currentPortDevice();
