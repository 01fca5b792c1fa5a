// ppdev port access: base address -> /dev/parportN, then one ioctl per register access.
#include "platform/linux/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
  // PPCLAIM sleeps while another process holds the port; an interruption there is the
  // caller's time limit and goes back to it.
  int ioctl(int fd, unsigned long request, void* argument) override {
    int result;
    do {
      result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR && request != PPCLAIM);
    return result < 0 ? -errno : 0;
  }
  void close(int fd) override { ::close(fd); }
};

void onClaimTimer(int) {}

// PPCLAIM with a time limit. A timer signal to this thread, without SA_RESTART, ends the
// kernel's sleep once the wait is over, and again every few milliseconds after in case the
// first comes just before the sleep begins; an interruption before the end claims again.
// -ETIMEDOUT when the port was still held elsewhere at the end.
int claimWithin(PpdevDriver& driver, int fd, std::uint32_t waitMilliseconds) {
  const int timerSignal = SIGRTMIN;
  struct sigaction action = {};
  action.sa_handler = onClaimTimer;
  sigemptyset(&action.sa_mask);
  struct sigaction previousAction = {};
  sigaction(timerSignal, &action, &previousAction);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, timerSignal);
  sigset_t previousMask;
  pthread_sigmask(SIG_UNBLOCK, &signals, &previousMask);

  sigevent event = {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = timerSignal;
  event._sigev_un._tid = gettid();
  timer_t timer = {};
  const bool timed = timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
  if (timed) {
    // Never zero, which would leave the timer off.
    const long long nanoseconds = static_cast<long long>(waitMilliseconds) * 1000000 + 1;
    itimerspec expiry = {};
    expiry.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    expiry.it_value.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    expiry.it_interval.tv_nsec = 10000000;
    timer_settime(timer, 0, &expiry, nullptr);
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  int result = 0;
  do {
    result = driver.ioctl(fd, PPCLAIM, nullptr);
  } while (result == -EINTR && std::chrono::steady_clock::now() < deadline);
  if (timed) timer_delete(timer);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  sigaction(timerSignal, &previousAction, nullptr);
  return result == -EINTR ? -ETIMEDOUT : result;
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
  if (claimed_) driver_.ioctl(fd_, PPRELEASE, nullptr);
  driver_.close(fd_);
  fd_ = -1;
  claimed_ = false;
  base_ = 0;
  devicePath_.clear();
}

bool PpdevPort::claim(std::uint16_t dataAddress) {
  return take(dataAddress, kExclusiveUseWaitMilliseconds) == Claim::Done;
}

bool PpdevPort::beginExclusiveUse(std::uint16_t dataAddress, std::uint32_t waitMilliseconds) {
  return dataAddress == 0 || take(dataAddress, waitMilliseconds) != Claim::Busy;
}

void PpdevPort::endExclusiveUse() {
  if (!claimed_) return;
  driver_.ioctl(fd_, PPRELEASE, nullptr);
  claimed_ = false;
}

PpdevPort::Claim PpdevPort::take(std::uint16_t dataAddress, std::uint32_t waitMilliseconds) {
  if (fd_ >= 0 && base_ == dataAddress) {
    if (claimed_) {
      failureReason_.clear();
      return Claim::Done;
    }
    return claimOpened(waitMilliseconds);
  }
  release();

  // The lowest N whose parportN has this base address.
  const std::vector<ParallelPort> ports = readParallelPorts(procRoot_);
  auto match = std::find_if(ports.begin(), ports.end(), [&](const ParallelPort& port) {
    return port.base && *port.base == dataAddress;
  });
  if (match == ports.end()) {
    failureReason_ = noParallelPortAt(dataAddress, ports);
    return Claim::Failed;
  }
  std::string path = parallelPortDevice(devRoot_, match->number);

  int fd = driver_.open(path.c_str());
  if (fd < 0) {
    failureReason_ = ppdevOpenFailure(path, -fd);
    return Claim::Failed;
  }
  fd_ = fd;
  base_ = dataAddress;
  devicePath_ = path;
  const Claim claimed = claimOpened(waitMilliseconds);
  if (claimed != Claim::Done) release();
  return claimed;
}

PpdevPort::Claim PpdevPort::claimOpened(std::uint32_t waitMilliseconds) {
  int result = claimWithin(driver_, fd_, waitMilliseconds);
  if (result == -ETIMEDOUT) {
    failureReason_ = devicePath_ + " is in use by another process (waited " +
                     waitText(waitMilliseconds) + " for it)";
    return Claim::Busy;
  }
  if (result < 0) {
    failureReason_ = "cannot claim " + devicePath_ + ": " + std::strerror(-result);
    return Claim::Failed;
  }
  int direction = kDataForward;
  result = driver_.ioctl(fd_, PPDATADIR, &direction);
  if (result < 0) {
    failureReason_ =
        "cannot set the data lines of " + devicePath_ + " to forward: " + std::strerror(-result);
    driver_.ioctl(fd_, PPRELEASE, nullptr);
    return Claim::Failed;
  }
  claimed_ = true;
  failureReason_.clear();
  return Claim::Done;
}

std::uint8_t PpdevPort::readByte(std::uint16_t address) {
  if (!claimed_) return kEmptyBus;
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
  if (!claimed_) return;
  unsigned char byte = value;
  if (address == base_) {
    driver_.ioctl(fd_, PPWDATA, &byte);
  } else if (address == static_cast<std::uint16_t>(base_ + kControlRegisterOffset)) {
    driver_.ioctl(fd_, PPWCONTROL, &byte);
  }
  // The status register cannot be written; ppdev has no call for it.
}
