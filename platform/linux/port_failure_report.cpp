// Saying on stderr why the port cannot be used, without repeating it at every auto-run tick.
#include "platform/linux/port_failure_report.h"

bool PortFailureReport::claim(std::uint16_t dataAddress) {
  const bool firstClaim = !claimedBefore_;
  claimedBefore_ = true;
  if (forwardedDevice().claim(dataAddress)) return true;
  const std::string reason = forwardedDevice().failureReason();
  if (reason.empty()) return false;
  if (!firstClaim) {
    if (reason == toldSinceStart_) return false;
    toldSinceStart_ = reason;
  }
  std::fprintf(out_, "%s: %s\n", program_, reason.c_str());
  std::fflush(out_);
  return false;
}
