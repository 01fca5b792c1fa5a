// Printer-port access through the kernel's ppdev driver: the port whose base address the user
// names is found in /proc, opened as /dev/parportN and claimed; no raw I/O-port rights needed.
#pragma once

#include <cstdint>
#include <string>

#include "adapter_link/port_device.h"

// The kernel calls the port makes. Tests put a recording driver in its place.
class PpdevDriver {
 public:
  virtual ~PpdevDriver() = default;
  // A descriptor, or -errno.
  virtual int open(const char* path) = 0;
  // 0, or -errno.
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual void close(int fd) = 0;
};

// The real driver: open(2) read-write, ioctl(2), close(2).
PpdevDriver& systemPpdevDriver();

class PpdevPort : public PortDevice {
 public:
  // procRoot and devRoot stand for /proc and /dev, so the mapping can be tried on a made-up
  // tree.
  explicit PpdevPort(std::string procRoot = "/proc", std::string devRoot = "/dev",
                     PpdevDriver& driver = systemPpdevDriver());
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  // Finds the parportN whose base address is dataAddress, opens /dev/parportN, claims it and
  // sets the data lines to forward. A port already held for the same address is kept; one
  // held for another address is released first. The claim waits for another process that
  // holds the port, at most kExclusiveUseWaitMilliseconds.
  bool claim(std::uint16_t dataAddress) override;
  // A run holds the claim from here to endExclusiveUse and gives it back then, so that the
  // runs of two processes on one port take turns; the device stays open in between. False
  // only when another process held the port for the whole wait.
  bool beginExclusiveUse(std::uint16_t dataAddress, std::uint32_t waitMilliseconds) override;
  void endExclusiveUse() override;
  // data = base, status = base+1, control = base+2: one ioctl per access. Addresses outside
  // the claimed port touch nothing (a read gives 0xFF, as an empty bus does).
  std::uint8_t readByte(std::uint16_t address) override;
  void writeByte(std::uint16_t address, std::uint8_t value) override;
  const char* failureReason() const override { return failureReason_.c_str(); }

  // Releases and closes the port held, if any.
  void release();
  // The device node held ("" when none).
  const std::string& devicePath() const { return devicePath_; }

 private:
  std::string procRoot_;
  std::string devRoot_;
  PpdevDriver& driver_;
  enum class Claim { Done, Busy, Failed };
  Claim take(std::uint16_t dataAddress, std::uint32_t waitMilliseconds);
  Claim claimOpened(std::uint32_t waitMilliseconds);

  int fd_ = -1;  // open, but claimed only while claimed_
  bool claimed_ = false;
  std::uint16_t base_ = 0;
  std::string devicePath_;
  std::string failureReason_;
};
