// The fixture shared by the link's suites: a recording port installed as the device, the port
// at 0x378 selected, and helpers that read the recorded traffic.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "adapter_link/nibble_link.h"
#include "adapter_link/port_device.h"
#include "common/app_state.h"
#include "tests/adapter_link/recording_port.h"

inline constexpr std::uint16_t kData = 0x378;
inline constexpr std::uint16_t kStatus = 0x379;
inline constexpr std::uint16_t kControl = 0x37A;

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appState.selectedPort = 0;
    usePortDevice(&port);
    selectPort(kData);
    port.clearRecord();
  }
  void TearDown() override {
    usePortDevice(nullptr);
    appState.selectedPort = 0;
  }

  RecordingPort port;
};

// The last element, or nothing for an empty record, so a short record fails the comparison
// instead of the test.
template <typename T>
std::optional<T> lastOf(const std::vector<T>& values) {
  if (values.empty()) return std::nullopt;
  return values.back();
}

// For every offer the PC made (a data write with its line bit set), the number of status
// reads until its next data write: the whole wait when the adapter never answered.
inline std::vector<int> waitsAfterOffers(const std::vector<PortAccess>& accesses) {
  std::vector<int> waits;
  bool counting = false;
  for (const PortAccess& access : accesses) {
    if (access.kind == PortAccess::Kind::Write && access.address == kData) {
      if (counting) counting = false;
      if ((access.value & 0x10) != 0) {
        waits.push_back(0);
        counting = true;
      }
    } else if (counting && access.kind == PortAccess::Kind::Read && access.address == kStatus) {
      ++waits.back();
    }
  }
  return waits;
}

// What every conversation must keep to: only 0x00 and 0x10-0x1F go to the data register, the
// data register is never read, the status register never written, and the control register
// gets at most the one 0x00 of the selection.
inline void expectRegisterDiscipline(const std::vector<PortAccess>& accesses) {
  std::size_t controlWrites = 0;
  for (const PortAccess& access : accesses) {
    if (access.kind == PortAccess::Kind::Read) {
      EXPECT_EQ(access.address, kStatus) << toString(access);
    } else if (access.address == kControl) {
      EXPECT_EQ(access.value, 0x00) << toString(access);
      ++controlWrites;
    } else {
      EXPECT_EQ(access.address, kData) << toString(access);
      EXPECT_TRUE(access.value == 0x00 || (access.value & 0xF0) == 0x10) << toString(access);
    }
  }
  EXPECT_LE(controlWrites, 1u);
}
