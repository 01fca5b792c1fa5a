// What the front-end suites share: a fresh headless host, a virtual adapter on the port, and
// a scratch folder for real files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "adapter_link/port_device.h"
#include "adapter_sim/virtual_adapter.h"
#include "tests/front_end/headless_host.h"

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override { usePortDevice(&adapter); }

  void TearDown() override {
    usePortDevice(nullptr);
    if (!scratch_.empty()) {
      std::error_code ignored;
      std::filesystem::permissions(scratch_, std::filesystem::perms::owner_all, ignored);
      std::filesystem::remove_all(scratch_, ignored);
    }
  }

  // A folder of this test's own, made on first use.
  std::filesystem::path scratch() {
    if (scratch_.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "zekucode-fe-XXXXXX");
      if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no scratch folder";
      scratch_ = pattern;
    }
    return scratch_;
  }

  static void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  static std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Console memory at a console address (0x80000000-based).
  std::uint8_t consoleByte(std::uint32_t address) const {
    return adapter.memory()[address - 0x80000000u];
  }

  HeadlessHost host;
  VirtualAdapter adapter{0x378};

 private:
  std::filesystem::path scratch_;
};
