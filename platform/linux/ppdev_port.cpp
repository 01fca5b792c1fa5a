// ppdev port access: base address -> /dev/parportN, then one ioctl per register access.
#include "platform/linux/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "adapter_link/port_registers.h"
#include "platform/linux/parallel_ports.h"

namespace {

// PPDATADIR's argument: 0 drives the data lines (forward), nonzero lets them float.
constexpr int kDataForward = 0;
// What a read of an address nobody answers gives on an ISA bus.
constexpr std::uint8_t kEmptyBus = 0xFF;

class SystemPpdevDriver : public PpdevDriver {
 public:
  int open(const char* path) override {
    int fd = ::open(path, O_RDWR | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
  }
  int ioctl(int fd, unsigned long request, void* argument) override {
    int result;
    do {
      result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? -errno : 0;
  }
  void close(int fd) override { ::close(fd); }
};

// The lowest N whose parportN has this base address.
std::optional<unsigned long> findPortNumber(const std::string& procRoot, std::uint16_t base) {
  for (const ParallelPort& port : readParallelPorts(procRoot)) {
    if (port.base && *port.base == base) return port.number;
  }
  return std::nullopt;
}

}  // namespace

PpdevDriver& systemPpdevDriver() {
  static SystemPpdevDriver driver;
  return driver;
}

PpdevPort::PpdevPort(std::string procRoot, std::string devRoot, PpdevDriver& driver)
    : procRoot_(std::move(procRoot)), devRoot_(std::move(devRoot)), driver_(driver) {}

PpdevPort::~PpdevPort() {
  release();
}

void PpdevPort::release() {
  if (fd_ < 0) return;
  driver_.ioctl(fd_, PPRELEASE, nullptr);
  driver_.close(fd_);
  fd_ = -1;
  base_ = 0;
  devicePath_.clear();
}

bool PpdevPort::claim(std::uint16_t dataAddress) {
  if (fd_ >= 0 && base_ == dataAddress) {
    failureReason_.clear();
    return true;
  }
  release();

  std::optional<unsigned long> number = findPortNumber(procRoot_, dataAddress);
  if (!number) {
    failureReason_ = "no parallel port at " + portAddressText(dataAddress);
    return false;
  }
  std::string path = parallelPortDevice(devRoot_, *number);

  int fd = driver_.open(path.c_str());
  if (fd < 0) {
    failureReason_ = ppdevOpenFailure(path, -fd);
    return false;
  }
  int result = driver_.ioctl(fd, PPCLAIM, nullptr);
  if (result < 0) {
    failureReason_ = "cannot claim " + path + ": " + std::strerror(-result);
    driver_.close(fd);
    return false;
  }
  int direction = kDataForward;
  result = driver_.ioctl(fd, PPDATADIR, &direction);
  if (result < 0) {
    failureReason_ =
        "cannot set the data lines of " + path + " to forward: " + std::strerror(-result);
    driver_.ioctl(fd, PPRELEASE, nullptr);
    driver_.close(fd);
    return false;
  }

  fd_ = fd;
  base_ = dataAddress;
  devicePath_ = path;
  failureReason_.clear();
  return true;
}

std::uint8_t PpdevPort::readByte(std::uint16_t address) {
  if (fd_ < 0) return kEmptyBus;
  unsigned long request;
  if (address == base_) {
    request = PPRDATA;
  } else if (address == static_cast<std::uint16_t>(base_ + kStatusRegisterOffset)) {
    request = PPRSTATUS;
  } else if (address == static_cast<std::uint16_t>(base_ + kControlRegisterOffset)) {
    request = PPRCONTROL;
  } else {
    return kEmptyBus;
  }
  unsigned char value = 0;
  // A failed read gives 0: the adapter's line (status bit 3) reads low, so the link times
  // out and reports no response instead of decoding garbage.
  if (driver_.ioctl(fd_, request, &value) < 0) return 0;
  return value;
}

void PpdevPort::writeByte(std::uint16_t address, std::uint8_t value) {
  if (fd_ < 0) return;
  unsigned char byte = value;
  if (address == base_) {
    driver_.ioctl(fd_, PPWDATA, &byte);
  } else if (address == static_cast<std::uint16_t>(base_ + kControlRegisterOffset)) {
    driver_.ioctl(fd_, PPWCONTROL, &byte);
  }
  // The status register cannot be written; ppdev has no call for it.
}
