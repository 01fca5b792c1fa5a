// Windows: InpOut32 when its library loads and its driver is open (the way on 64-bit Windows),
// else the in/out instructions with the port rights the GiveIO device grants.
#include "platform/platform_port.h"

#include <string>
#include <utility>

#include "platform/win32/direct_port.h"
#include "platform/win32/inpout_port.h"

namespace {

// Takes the GiveIO step before its first claim, unless the process has taken it already. The
// window opens and closes the device once, at the start of its field set-up, and only there;
// the command-line tool has no field set-up, so its first claim does it.
class GiveIoDirectPort final : public DirectPort {
 public:
  explicit GiveIoDirectPort(std::string waysTriedBefore) : DirectPort(std::move(waysTriedBefore)) {}
  bool claim(std::uint16_t dataAddress) override {
    if (!giveIoDeviceOpened()) openAndCloseGiveIoDevice();
    return DirectPort::claim(dataAddress);
  }
};

}  // namespace

std::unique_ptr<PortDevice> makePlatformPortDevice() {
  std::string whyNotInpOut;
  if (std::unique_ptr<InpOutPort> inpout = InpOutPort::open(whyNotInpOut)) return inpout;
  return std::make_unique<GiveIoDirectPort>(std::move(whyNotInpOut));
}
