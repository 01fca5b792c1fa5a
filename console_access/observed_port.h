// A PortDevice between the link and the real device: it can write every register access to a
// trace file, and it notices where each adapter conversation begins, for the progress line.
#pragma once

#include <cstdint>
#include <cstdio>

#include "adapter_link/forwarding_port_device.h"

class ObservedPort : public ForwardingPortDevice {
 public:
  explicit ObservedPort(PortDevice& device) : ForwardingPortDevice(device) {}

  // Lines "R PPPP VV" / "W PPPP VV", in access order. The file stays the caller's.
  void traceTo(std::FILE* trace) { trace_ = trace; }

  // Called just before the first register access of every conversation.
  using ConversationListener = void (*)(void* context);
  void onConversationBegin(ConversationListener listener, void* context) {
    listener_ = listener;
    listenerContext_ = context;
  }
  std::uint32_t conversationsBegun() const { return conversationsBegun_; }

  bool claim(std::uint16_t dataAddress) override;
  std::uint8_t readByte(std::uint16_t address) override;
  void writeByte(std::uint16_t address, std::uint8_t value) override;

 private:
  void traceLine(char kind, std::uint16_t address, std::uint8_t value);

  std::FILE* trace_ = nullptr;
  ConversationListener listener_ = nullptr;
  void* listenerContext_ = nullptr;

  std::uint16_t dataAddress_ = 0;
  std::uint32_t conversationsBegun_ = 0;
  bool lastAccessWasIdleWrite_ = false;  // the data register was just set to 0x00
  bool lastOfferWasProbe_ = false;
  bool idleFollowsProbe_ = false;  // the 0x00 just written ended a synchronisation probe
};
