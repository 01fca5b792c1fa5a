// Nibble, byte and word exchanges over the data, status and control registers, each register
// access at the step that needs it and nowhere else.
#include "adapter_link/nibble_link.h"

#include "adapter_link/installed_port_device.h"
#include "adapter_link/port_device.h"
#include "adapter_link/port_registers.h"
#include "common/app_state.h"

namespace {

// One selected port: the device and the two register addresses the exchanges touch. Built
// afresh by every public operation, so a device installed later is used at once.
struct Port {
  PortDevice* device;
  std::uint16_t data;
  std::uint16_t status;
};

inline bool loadSelectedPort(Port& port) {
  port.device = installedPortDevice;
  port.data = appState.selectedPort;
  port.status = static_cast<std::uint16_t>(port.data + kStatusRegisterOffset);
  // Without a device nothing can be claimed, so selectPort never leaves a port selected then;
  // the device test covers a host that uninstalls its device afterwards.
  return port.data != 0 && port.device != nullptr;
}

inline std::uint8_t offer(std::int32_t nibble) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(nibble) & kNibbleMask) | kPcLine);
}

inline std::int32_t decode(std::uint8_t status) {
  return ((status >> 4) & kNibbleMask) ^ kInvertedAnswerBit;
}

inline bool adapterLineRaised(std::uint8_t status) {
  return (status & kAdapterLine) != 0;
}

std::int32_t sendOn(const Port& port, std::int32_t nibble, std::int32_t polls) {
  // The first look at the line is not a poll: an adapter that is already Idle costs one read.
  if (adapterLineRaised(port.device->readByte(port.status))) {
    port.device->writeByte(port.data, kDataIdle);
    bool dropped = false;
    for (std::int32_t i = 0; i < polls; ++i) {
      if (!adapterLineRaised(port.device->readByte(port.status))) {
        dropped = true;
        break;
      }
    }
    if (!dropped) return -1;
  }
  port.device->writeByte(port.data, offer(nibble));
  return 0;
}

std::int32_t receiveOn(const Port& port, std::int32_t polls) {
  for (std::int32_t i = 0; i < polls; ++i) {
    if (adapterLineRaised(port.device->readByte(port.status))) {
      // The adapter's answer is taken from the read after the one that saw its line rise.
      return decode(port.device->readByte(port.status));
    }
  }
  return -1;
}

std::int32_t exchangeNibbleOn(const Port& port, std::int32_t nibble, std::int32_t polls) {
  if (sendOn(port, nibble, polls) < 0) return -1;
  const std::int32_t answer = receiveOn(port, polls);
  port.device->writeByte(port.data, kDataIdle);
  return answer;
}

std::int32_t exchangeByteOn(const Port& port, std::int32_t value, std::int32_t polls) {
  const std::int32_t high = exchangeNibbleOn(port, value >> 4, polls);
  if (high < 0) return -1;
  const std::int32_t low = exchangeNibbleOn(port, value, polls);
  if (low < 0) return -2;
  return high * 16 + low;
}

// Runs one exchange on the selected port; `noPort` when there is none to run it on.
template <typename Exchange>
std::int32_t onSelectedPort(std::int32_t noPort, Exchange exchange) {
  Port port;
  if (!loadSelectedPort(port)) return noPort;
  return exchange(port);
}

}  // namespace

void selectPort(std::uint32_t address) {
  appState.selectedPort = static_cast<std::uint16_t>(address & 0xFFFFu);
  if (appState.selectedPort == 0) return;
  PortDevice* device = installedPortDevice;
  if (device == nullptr || !device->claim(appState.selectedPort)) {
    // A port that cannot be used is not selected: every exchange then fails without access.
    appState.selectedPort = 0;
    return;
  }
  const std::uint16_t data = appState.selectedPort;
  device->writeByte(static_cast<std::uint16_t>(data + kControlRegisterOffset), kControlIdle);
  device->writeByte(data, kDataIdle);
}

std::int32_t sendNibble(std::int32_t nibble, std::int32_t polls) {
  return onSelectedPort(-1, [=](const Port& port) { return sendOn(port, nibble, polls); });
}

std::int32_t receiveNibble(std::int32_t polls) {
  return onSelectedPort(-1, [=](const Port& port) { return receiveOn(port, polls); });
}

std::int32_t exchangeNibble(std::int32_t nibble, std::int32_t polls) {
  return onSelectedPort(-1,
                        [=](const Port& port) { return exchangeNibbleOn(port, nibble, polls); });
}

std::int32_t exchangeFirstNibble(std::int32_t nibble, std::int32_t polls) {
  return onSelectedPort(-10, [=](const Port& port) {
    // No look at the adapter's line first: a line still raised is taken as the answer.
    port.device->writeByte(port.data, offer(nibble));
    const std::int32_t answer = receiveOn(port, polls);
    port.device->writeByte(port.data, kDataIdle);
    return answer;
  });
}

std::int32_t exchangeByte(std::int32_t value, std::int32_t polls) {
  return onSelectedPort(-1, [=](const Port& port) { return exchangeByteOn(port, value, polls); });
}

std::int32_t exchangeWord(std::uint32_t value, std::int32_t polls) {
  return onSelectedPort(-1, [=](const Port& port) {
    const std::int32_t high =
        exchangeByteOn(port, static_cast<std::int32_t>((value >> 8) & 0xFF), polls);
    if (high < 0) return high;
    const std::int32_t low = exchangeByteOn(port, static_cast<std::int32_t>(value & 0xFF), polls);
    if (low < 0) return low - 2;
    return high * 256 + low;
  });
}
