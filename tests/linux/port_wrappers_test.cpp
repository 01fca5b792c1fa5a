// The ppdev device behind each wrapper the programs put in front of it: every run gives the
// claim back when it ends, so the window and a zekucode-cli run on the same port take turns.
#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapter_link/nibble_link.h"
#include "adapter_link/port_device.h"
#include "console_access/observed_port.h"
#include "platform/linux/port_failure_report.h"
#include "platform/linux/ppdev_port.h"
#include "tests/linux/ppdev_fixture.h"

namespace {

// A wrapper as a program builds it around its device.
struct Wrapper {
  const char* what;
  std::function<std::unique_ptr<PortDevice>(PortDevice& device, std::FILE* out)> wrap;
};

const std::vector<Wrapper>& programWrappers() {
  static const std::vector<Wrapper> wrappers = {
      {"the window's failure report",
       [](PortDevice& device, std::FILE* out) {
         return std::make_unique<PortFailureReport>(device, "zekucode", out);
       }},
      {"zekucode-cli's observed port",
       [](PortDevice& device, std::FILE*) { return std::make_unique<ObservedPort>(device); }},
  };
  return wrappers;
}

// One run as the window's CODE SET and the CLI's commands make it: held, the port selected,
// a register written.
bool runOnce(std::uint16_t port) {
  const ExclusivePortUse use(port);
  if (!use.held()) return false;
  selectPort(port);
  sendNibble(0, 1);
  return true;
}

// The claims and releases the driver saw, in order.
std::vector<std::string> claimCalls(const Calls& calls) {
  std::vector<std::string> seen;
  for (const std::string& call : calls) {
    if (call.rfind("PPCLAIM", 0) == 0) seen.push_back("PPCLAIM");
    if (call.rfind("PPRELEASE", 0) == 0) seen.push_back("PPRELEASE");
  }
  return seen;
}

TEST(PortWrapperTest, EveryWrapperGivesTheClaimBackAtTheEndOfEachRun) {
  for (const Wrapper& wrapper : programWrappers()) {
    SCOPED_TRACE(wrapper.what);
    FakeTree tree;
    tree.addPort("parport0", "888\t1912\n");
    RecordingDriver driver;
    PpdevPort device(tree.proc(), tree.dev(), driver);
    std::unique_ptr<PortDevice> port = wrapper.wrap(device, stderr);
    usePortDevice(port.get());
    for (int run = 1; run <= 3; ++run) {
      ASSERT_TRUE(runOnce(0x378));
      std::vector<std::string> expected;
      for (int i = 0; i < run; ++i) {
        expected.push_back("PPCLAIM");
        expected.push_back("PPRELEASE");
      }
      EXPECT_EQ(claimCalls(driver.calls), expected) << "after run " << run;
    }
    usePortDevice(nullptr);
  }
}

// The kernel's side of one port shared by two processes: a claim while another descriptor
// holds the port blocks until the holder releases it; here it is interrupted at once, as the
// claim's wake-up timer interrupts it, and tried again.
class SharedPortDriver : public PpdevDriver {
 public:
  int open(const char*) override { return nextFd_++; }
  int ioctl(int fd, unsigned long request, void*) override {
    if (request == PPCLAIM) {
      if (holder_ >= 0 && holder_ != fd) {
        ::usleep(1000);
        return -EINTR;
      }
      holder_ = fd;
    } else if (request == PPRELEASE && holder_ == fd) {
      holder_ = -1;
    }
    return 0;
  }
  void close(int fd) override {
    if (holder_ == fd) holder_ = -1;
  }

 private:
  int holder_ = -1;
  int nextFd_ = 7;
};

TEST(PortWrapperTest, TheWindowAndACliRunOnOnePortTakeTurns) {
  FakeTree tree;
  tree.addPort("parport0", "888\t1912\n");
  SharedPortDriver kernel;
  PpdevPort windowDevice(tree.proc(), tree.dev(), kernel);
  PpdevPort cliDevice(tree.proc(), tree.dev(), kernel);
  PortFailureReport windowPort(windowDevice, "zekucode", stderr);
  ObservedPort cliPort(cliDevice);

  // The window's check at start-up, then it idles.
  usePortDevice(&windowPort);
  ASSERT_TRUE(runOnce(0x378));

  usePortDevice(&cliPort);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(runOnce(0x378)) << cliPort.failureReason();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(1)) << "the CLI's run waited for the idle window";

  // The window's next CODE SET comes after the CLI's run.
  usePortDevice(&windowPort);
  EXPECT_TRUE(runOnce(0x378)) << windowPort.failureReason();
  usePortDevice(nullptr);
}

}  // namespace
