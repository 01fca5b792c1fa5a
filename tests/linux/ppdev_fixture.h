// The stand-ins the ppdev tests share: a driver that records every call and fails on request,
// and a made-up /proc and /dev tree.
#pragma once

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/ppdev_port.h"

using Calls = std::vector<std::string>;

inline std::string byteText(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Records every call as one line ("open <path>", "PPWDATA 0x14", ...) and fails on request.
class RecordingDriver : public PpdevDriver {
 public:
  Calls calls;
  std::map<std::string, int> openErrors;     // path -> errno
  std::map<unsigned long, int> ioctlErrors;  // request -> errno
  std::deque<unsigned char> readValues;      // answers to PPRSTATUS/PPRDATA/PPRCONTROL
  int nextFd = 7;

  int open(const char* path) override {
    calls.push_back(std::string("open ") + path);
    auto error = openErrors.find(path);
    return error != openErrors.end() ? -error->second : nextFd++;
  }
  int ioctl(int fd, unsigned long request, void* argument) override {
    calls.push_back(describe(fd, request, argument));
    auto error = ioctlErrors.find(request);
    if (error != ioctlErrors.end()) return -error->second;
    if (request == PPRSTATUS || request == PPRDATA || request == PPRCONTROL) {
      unsigned char value = 0;
      if (!readValues.empty()) {
        value = readValues.front();
        readValues.pop_front();
      }
      *static_cast<unsigned char*>(argument) = value;
    }
    return 0;
  }
  void close(int fd) override { calls.push_back("close " + std::to_string(fd)); }

 private:
  static std::string describe(int fd, unsigned long request, void* argument) {
    std::string on = " fd" + std::to_string(fd);
    auto byte = [&] {
      return std::string(" ").append(byteText(*static_cast<unsigned char*>(argument)));
    };
    if (request == PPCLAIM) return "PPCLAIM" + on;
    if (request == PPRELEASE) return "PPRELEASE" + on;
    if (request == PPDATADIR) {
      return "PPDATADIR" + on + " " + std::to_string(*static_cast<int*>(argument));
    }
    if (request == PPWDATA) return "PPWDATA" + on + byte();
    if (request == PPWCONTROL) return "PPWCONTROL" + on + byte();
    if (request == PPRSTATUS) return "PPRSTATUS" + on;
    if (request == PPRDATA) return "PPRDATA" + on;
    if (request == PPRCONTROL) return "PPRCONTROL" + on;
    return "ioctl " + std::to_string(request) + on;
  }
};

// A made-up /proc and /dev under a fresh directory.
class FakeTree {
 public:
  FakeTree() {
    root_ = std::filesystem::path(testing::TempDir()) /
            ("ppdev-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "dev");
    std::filesystem::create_directories(root_ / "proc");
  }
  ~FakeTree() { std::filesystem::remove_all(root_); }

  // name: "parport0", "default", ...; baseAddr: the base-addr file's content (none if null).
  // modes: the modes file's content (none if null).
  void addPort(const std::string& name, const char* baseAddr, const char* modes = nullptr) {
    std::filesystem::path dir = root_ / "proc/sys/dev/parport" / name;
    std::filesystem::create_directories(dir);
    if (baseAddr != nullptr) std::ofstream(dir / "base-addr") << baseAddr;
    if (modes != nullptr) std::ofstream(dir / "modes") << modes;
  }
  std::string proc() const { return (root_ / "proc").string(); }
  std::string dev() const { return (root_ / "dev").string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path root_;
};
