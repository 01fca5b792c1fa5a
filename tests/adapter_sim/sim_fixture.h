// A fresh tool state with the virtual adapter installed as the port device, for suites that
// let the real link talk to the model.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adapter_link/command_protocol.h"
#include "adapter_link/nibble_link.h"
#include "adapter_link/port_device.h"
#include "adapter_sim/virtual_adapter.h"
#include "common/app_state.h"

// A table row's text as a test name: letters and digits kept, everything else '_'.
inline std::string caseName(const std::string& text) {
  std::string name = text.empty() ? "empty" : text;
  for (char& ch : name) {
    const bool keep =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!keep) ch = '_';
  }
  return name;
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&appState, 0, sizeof appState);
    adapter = std::make_unique<VirtualAdapter>(0x378);
    usePortDevice(adapter.get());
  }
  void TearDown() override { usePortDevice(nullptr); }

  // Console memory with a pattern that no block shares with another.
  void fillConsoleMemory() {
    std::uint32_t x = 0x12345678u;
    for (std::size_t i = 0; i < kMemoryImageSize; ++i) {
      x = x * 1664525u + 1013904223u;
      adapter->memory()[i] = static_cast<std::uint8_t>(x >> 24);
    }
  }
  std::vector<std::uint8_t> consoleMemory() const {
    return std::vector<std::uint8_t>(adapter->memory(), adapter->memory() + kMemoryImageSize);
  }

  // The PC side of one raw conversation step: the answer to every byte sent.
  static std::vector<std::int32_t> exchangeBytes(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int32_t> answers;
    for (std::uint8_t b : bytes) answers.push_back(exchangeByte(b, 8192));
    return answers;
  }

  std::unique_ptr<VirtualAdapter> adapter;
};
