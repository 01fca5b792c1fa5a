// ppdev port access: base address -> /dev/parportN, then one ioctl per register access.
#include "platform/linux/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "adapter_link/port_registers.h"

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

// "parport12" -> 12; anything else (such as "default") is not a port.
std::optional<unsigned long> portNumber(const std::string& name) {
  static constexpr char kPrefix[] = "parport";
  constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
  if (name.size() <= kPrefixLength || name.compare(0, kPrefixLength, kPrefix) != 0) {
    return std::nullopt;
  }
  unsigned long number = 0;
  for (std::size_t i = kPrefixLength; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  return number;
}

// base-addr holds "base<TAB>base_hi" in decimal; only the first number is the port's base.
std::optional<unsigned long> readBaseAddress(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string first;
  if (!(in >> first)) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long value = std::strtoul(first.c_str(), &end, 0);
  if (errno != 0 || end == first.c_str() || *end != '\0') return std::nullopt;
  return value;
}

// The lowest N whose parportN has this base address.
std::optional<unsigned long> findPortNumber(const std::string& procRoot, std::uint16_t base) {
  std::error_code error;
  std::filesystem::directory_iterator entries(std::filesystem::path(procRoot) / "sys/dev/parport",
                                              error);
  if (error) return std::nullopt;
  std::optional<unsigned long> found;
  for (const auto& entry : entries) {
    std::optional<unsigned long> number = portNumber(entry.path().filename().string());
    if (!number || (found && *number >= *found)) continue;
    std::optional<unsigned long> address = readBaseAddress(entry.path() / "base-addr");
    if (address && *address == base) found = number;
  }
  return found;
}

std::string hexAddress(std::uint16_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
  return text;
}

std::string openFailure(const std::string& path, int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied on " + path + " \u2014 add the user to group lp";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no device " + path + " \u2014 load the ppdev module (modprobe ppdev)";
    default:
      return "cannot open " + path + ": " + std::strerror(error);
  }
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
    failureReason_ = "no parallel port at " + hexAddress(dataAddress);
    return false;
  }
  std::string path = devRoot_ + "/parport" + std::to_string(*number);

  int fd = driver_.open(path.c_str());
  if (fd < 0) {
    failureReason_ = openFailure(path, -fd);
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
