// A console session on a fresh virtual adapter with a pattern in memory, for the console
// layer's suites: the adapter stays reachable, and each held run's register accesses counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "adapter_sim/virtual_adapter.h"
#include "common/app_state.h"
#include "console_access/console_session.h"

// Console memory that differs from block to block and from byte to byte.
inline void fillPattern(std::uint8_t* memory) {
  for (std::size_t i = 0; i < kMemoryImageSize; ++i) {
    memory[i] = static_cast<std::uint8_t>(i * 7 + i / kBlockSize);
  }
}

inline SimFault fault(const char* name) {
  SimFault parsed;
  std::string error;
  EXPECT_TRUE(parseSimFault(name, parsed, error)) << error;
  return parsed;
}

struct VirtualConsole {
  VirtualConsole() {
    auto device = std::make_unique<VirtualAdapter>(0x378);
    adapter = device.get();
    fillPattern(adapter->memory());
    session.openOn(std::move(device), "378");
  }
  // The run's outcome; `accesses` gets the register accesses it made.
  ConsoleOutcome held(const std::function<ConsoleOutcome(HeldRun&)>& body,
                      ConsoleEvents& events = quietConsoleEvents()) {
    const std::uint64_t before = adapter->portAccesses();
    const ConsoleOutcome outcome = session.runHeld(events, body);
    accesses = adapter->portAccesses() - before;
    return outcome;
  }
  void setFault(const char* name) { adapter->setFault(fault(name)); }

  ConsoleSession session;
  VirtualAdapter* adapter = nullptr;
  std::uint64_t accesses = 0;
};
