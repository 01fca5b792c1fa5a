// ppdev port access: finding /dev/parportN by base address in a made-up /proc tree, the claim,
// and the register accesses as ioctls, recorded by a stand-in driver.
#include "platform/linux/ppdev_port.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "adapter_link/nibble_link.h"
#include "adapter_link/port_device.h"
#include "common/app_state.h"
#include "tests/linux/ppdev_fixture.h"

namespace {

struct PortEntry {
  const char* name;
  const char* baseAddr;
};

struct MappingCase {
  const char* what;
  std::vector<PortEntry> ports;
  std::uint16_t base;
  const char* device;       // parportN opened, or null when the claim must fail
  const char* reason = "";  // why it failed
};

TEST(PpdevPortTest, FindsTheDeviceWhoseBaseAddressMatches) {
  const std::vector<MappingCase> cases = {
      {"one port at 378h", {{"parport0", "888\t1912\n"}}, 0x378, "parport0"},
      {"the second of two",
       {{"parport0", "888\t1912\n"}, {"parport1", "632\t1656\n"}},
       0x278,
       "parport1"},
      {"a third port at 3BCh", {{"parport2", "956\t0\n"}}, 0x3BC, "parport2"},
      {"an add-in card's base",
       {{"parport0", "888\t1912\n"}, {"parport3", "60416\t60424\n"}},
       0xEC00,
       "parport3"},
      {"the lowest number wins, counted as numbers",
       {{"parport10", "888\t1912\n"}, {"parport2", "888\t1912\n"}},
       0x378,
       "parport2"},
      {"the default entry is not a port",
       {{"default", nullptr}, {"parport0", "632\t1656\n"}},
       0x278,
       "parport0"},
      {"an unreadable base address is passed over",
       {{"parport0", "junk\n"}, {"parport1", nullptr}, {"parport4", "888\t1912\n"}},
       0x378,
       "parport4"},
      {"base_hi does not count",
       {{"parport0", "1912\t888\n"}},
       0x378,
       nullptr,
       "no parallel port at 0x378 (this machine's: 0x778)"},
      {"no port at that base",
       {{"parport1", "888\t1912\n"}, {"parport0", "956\t0\n"}},
       0x278,
       nullptr,
       "no parallel port at 0x278 (this machine's: 0x3BC 0x378)"},
      // No port hardware known to the kernel: parport_pc is not loaded, or parport itself.
      {"only the default entry",
       {{"default", nullptr}},
       0x378,
       nullptr,
       "no parallel port at 0x378 \u2014 load the port hardware driver (modprobe parport_pc; "
       "name parport_pc in a file in /etc/modules-load.d/ to load it at every start)"},
      {"no parport entry at all",
       {},
       0x378,
       nullptr,
       "no parallel port at 0x378 \u2014 load the port hardware driver (modprobe parport_pc; "
       "name parport_pc in a file in /etc/modules-load.d/ to load it at every start)"},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTree tree;
    for (const PortEntry& port : c.ports) tree.addPort(port.name, port.baseAddr);
    RecordingDriver driver;
    PpdevPort port(tree.proc(), tree.dev(), driver);

    bool claimed = port.claim(c.base);

    if (c.device != nullptr) {
      std::string path = tree.dev() + "/" + c.device;
      EXPECT_TRUE(claimed);
      EXPECT_EQ(port.devicePath(), path);
      EXPECT_STREQ(port.failureReason(), "");
      EXPECT_EQ(driver.calls, (Calls{"open " + path, "PPCLAIM fd7", "PPDATADIR fd7 0"}));
    } else {
      EXPECT_FALSE(claimed);
      EXPECT_STREQ(port.failureReason(), c.reason);
      EXPECT_TRUE(driver.calls.empty());
    }
  }
}

struct ClaimFailureCase {
  const char* what;
  int openError;
  unsigned long failingIoctl;  // 0: none
  int ioctlError;
  const char* reasonAfterPath;  // the reason is "<lead><path><this>"
  const char* reasonLead;
  Calls callsAfterOpen;
};

TEST(PpdevPortTest, AFailedClaimSaysWhyAndLeavesNothingOpen) {
  const std::vector<ClaimFailureCase> cases = {
      {"no permission",
       EACCES,
       0,
       0,
       " \u2014 add the user to group lp",
       "permission denied on ",
       {}},
      {"no device node",
       ENOENT,
       0,
       0,
       " \u2014 load the ppdev module (modprobe ppdev)",
       "no device ",
       {}},
      {"another open error", EIO, 0, 0, ": Input/output error", "cannot open ", {}},
      {"the claim is refused",
       0,
       PPCLAIM,
       EBUSY,
       ": Device or resource busy",
       "cannot claim ",
       {"PPCLAIM fd7", "close 7"}},
      {"the data lines cannot go forward",
       0,
       PPDATADIR,
       EINVAL,
       " to forward: Invalid argument",
       "cannot set the data lines of ",
       {"PPCLAIM fd7", "PPDATADIR fd7 0", "PPRELEASE fd7", "close 7"}},
  };
  for (const ClaimFailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTree tree;
    tree.addPort("parport0", "888\t1912\n");
    std::string path = tree.dev() + "/parport0";
    RecordingDriver driver;
    if (c.openError != 0) driver.openErrors[path] = c.openError;
    if (c.failingIoctl != 0) driver.ioctlErrors[c.failingIoctl] = c.ioctlError;
    PpdevPort port(tree.proc(), tree.dev(), driver);

    EXPECT_FALSE(port.claim(0x378));
    EXPECT_EQ(std::string(port.failureReason()), c.reasonLead + path + c.reasonAfterPath);
    Calls expected{"open " + path};
    expected.insert(expected.end(), c.callsAfterOpen.begin(), c.callsAfterOpen.end());
    EXPECT_EQ(driver.calls, expected);

    // Not claimed: no register access reaches the driver, reads give an empty bus.
    driver.calls.clear();
    port.writeByte(0x378, 0x14);
    port.writeByte(0x37A, 0x00);
    EXPECT_EQ(port.readByte(0x379), 0xFF);
    EXPECT_TRUE(driver.calls.empty());
  }
}

class ClaimedPortTest : public testing::Test {
 protected:
  void SetUp() override {
    tree_.addPort("parport0", "888\t1912\n");
    tree_.addPort("parport1", "632\t1656\n");
    ASSERT_TRUE(port_.claim(0x378));
    driver_.calls.clear();
  }
  FakeTree tree_;
  RecordingDriver driver_;
  PpdevPort port_{tree_.proc(), tree_.dev(), driver_};
};

struct Access {
  char kind;  // 'w' write, 'r' read
  std::uint16_t address;
  std::uint8_t value;  // written, or expected from the read
};

TEST_F(ClaimedPortTest, EveryRegisterAccessIsOneIoctlInProgramOrder) {
  // selectPort's control and data writes, then the start of a byte exchange: status read, an
  // offer, a wait for the adapter's line, the answer read and the data line dropped.
  const std::vector<Access> accesses = {
      {'w', 0x37A, 0x00}, {'w', 0x378, 0x00}, {'r', 0x379, 0x87}, {'w', 0x378, 0x14},
      {'r', 0x379, 0x80}, {'r', 0x379, 0x08}, {'r', 0x379, 0x78}, {'w', 0x378, 0x00},
  };
  const Calls expected = {
      "PPWCONTROL fd7 0x00", "PPWDATA fd7 0x00", "PPRSTATUS fd7", "PPWDATA fd7 0x14",
      "PPRSTATUS fd7",       "PPRSTATUS fd7",    "PPRSTATUS fd7", "PPWDATA fd7 0x00",
  };
  for (const Access& access : accesses) {
    if (access.kind == 'r') driver_.readValues.push_back(access.value);
  }
  for (const Access& access : accesses) {
    if (access.kind == 'w') {
      port_.writeByte(access.address, access.value);
    } else {
      // The status byte comes back as the driver gives it: bit 7 is not turned round here.
      EXPECT_EQ(port_.readByte(access.address), access.value);
    }
  }
  EXPECT_EQ(driver_.calls, expected);
}

TEST_F(ClaimedPortTest, AddressesOutsideThePortTouchNothing) {
  port_.writeByte(0x379, 0x55);  // status cannot be written
  port_.writeByte(0x278, 0x14);
  port_.writeByte(0x37B, 0x14);
  EXPECT_EQ(port_.readByte(0x377), 0xFF);
  EXPECT_EQ(port_.readByte(0x37B), 0xFF);
  EXPECT_TRUE(driver_.calls.empty());
}

TEST_F(ClaimedPortTest, AFailedStatusReadLooksLikeASilentAdapter) {
  driver_.ioctlErrors[PPRSTATUS] = EIO;
  EXPECT_EQ(port_.readByte(0x379), 0x00);
  EXPECT_EQ(driver_.calls, (Calls{"PPRSTATUS fd7"}));
}

TEST_F(ClaimedPortTest, KeepsThePortForTheSameBaseAndSwapsItForAnother) {
  EXPECT_TRUE(port_.claim(0x378));
  EXPECT_TRUE(driver_.calls.empty());

  std::string second = tree_.dev() + "/parport1";
  EXPECT_TRUE(port_.claim(0x278));
  EXPECT_EQ(driver_.calls, (Calls{"PPRELEASE fd7", "close 7", "open " + second, "PPCLAIM fd8",
                                  "PPDATADIR fd8 0"}));
  EXPECT_EQ(port_.devicePath(), second);

  // A claim that fails still gives up the port held before it.
  driver_.calls.clear();
  EXPECT_FALSE(port_.claim(0x3BC));
  EXPECT_EQ(driver_.calls, (Calls{"PPRELEASE fd8", "close 8"}));
  EXPECT_STREQ(port_.failureReason(), "no parallel port at 0x3BC (this machine's: 0x378 0x278)");
  EXPECT_EQ(port_.devicePath(), "");

  // And the next good claim clears the reason.
  driver_.calls.clear();
  EXPECT_TRUE(port_.claim(0x378));
  EXPECT_STREQ(port_.failureReason(), "");
}

TEST(PpdevPortTest, ReleasesAndClosesWhenDestroyed) {
  FakeTree tree;
  tree.addPort("parport0", "888\t1912\n");
  RecordingDriver driver;
  {
    PpdevPort port(tree.proc(), tree.dev(), driver);
    ASSERT_TRUE(port.claim(0x378));
    driver.calls.clear();
  }
  EXPECT_EQ(driver.calls, (Calls{"PPRELEASE fd7", "close 7"}));
}

// A port another process holds: PPCLAIM sleeps, as the kernel's does, until a signal ends
// the sleep (or, if none comes, half a minute later, which the tests would notice).
class HeldElsewhereDriver : public RecordingDriver {
 public:
  int ioctl(int fd, unsigned long request, void* argument) override {
    if (request != PPCLAIM) return RecordingDriver::ioctl(fd, request, argument);
    calls.push_back("PPCLAIM fd" + std::to_string(fd));
    timespec sleep = {30, 0};
    return nanosleep(&sleep, nullptr) != 0 && errno == EINTR ? -EINTR : 0;
  }
};

// A run claims the port, the next conversations use it, and the run's end gives it back with
// the device kept open; the next run claims it again.
TEST(PpdevPortTest, ARunHoldsTheClaimAndGivesItBackAtItsEnd) {
  FakeTree tree;
  tree.addPort("parport0", "888\t1912\n");
  const std::string path = tree.dev() + "/parport0";
  RecordingDriver driver;
  {
    PpdevPort port(tree.proc(), tree.dev(), driver);
    ASSERT_TRUE(port.beginExclusiveUse(0x378, 1000));
    EXPECT_TRUE(port.claim(0x378));
    port.writeByte(0x378, 0x14);
    port.endExclusiveUse();
    port.writeByte(0x378, 0x15);  // between runs the port is not this process's
    EXPECT_EQ(port.readByte(0x379), 0xFF);
    ASSERT_TRUE(port.beginExclusiveUse(0x378, 1000));
    port.endExclusiveUse();
    EXPECT_EQ(driver.calls,
              (Calls{"open " + path, "PPCLAIM fd7", "PPDATADIR fd7 0", "PPWDATA fd7 0x14",
                     "PPRELEASE fd7", "PPCLAIM fd7", "PPDATADIR fd7 0", "PPRELEASE fd7"}));
    driver.calls.clear();
  }
  EXPECT_EQ(driver.calls, (Calls{"close 7"})) << "released already";

  // No port, or one that is not there: nothing to hold; claim says why, as before.
  PpdevPort port(tree.proc(), tree.dev(), driver);
  driver.calls.clear();
  EXPECT_TRUE(port.beginExclusiveUse(0, 1000));
  EXPECT_TRUE(port.beginExclusiveUse(0x278, 1000));
  EXPECT_TRUE(driver.calls.empty());
  EXPECT_FALSE(port.claim(0x278));
  EXPECT_STREQ(port.failureReason(), "no parallel port at 0x278 (this machine's: 0x378)");
}

// Another process's claim is waited for as long as asked and no longer; the port is then left
// alone and the reason names the device.
TEST(PpdevPortTest, AClaimHeldElsewhereIsWaitedForABoundedTime) {
  FakeTree tree;
  tree.addPort("parport0", "888\t1912\n");
  const std::string path = tree.dev() + "/parport0";
  HeldElsewhereDriver driver;
  PpdevPort port(tree.proc(), tree.dev(), driver);

  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.beginExclusiveUse(0x378, 300));
  const auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(std::string(port.failureReason()),
            path + " is in use by another process (waited 300 ms for it)");
  ASSERT_GE(driver.calls.size(), 3u);
  EXPECT_EQ(driver.calls.front(), "open " + path);
  EXPECT_EQ(driver.calls.back(), "close 7");
  for (std::size_t i = 1; i + 1 < driver.calls.size(); ++i) {
    EXPECT_EQ(driver.calls[i], "PPCLAIM fd7");
  }
  EXPECT_EQ(port.devicePath(), "");
  driver.calls.clear();
  port.writeByte(0x378, 0x14);
  EXPECT_TRUE(driver.calls.empty());
}

// The real driver against nodes that are not parallel ports: errors come from the kernel.
TEST(PpdevPortTest, TheSystemDriverReportsTheKernelsAnswer) {
  FakeTree tree;
  tree.addPort("parport0", "888\t1912\n");
  tree.addPort("parport1", "632\t1656\n");
  std::ofstream(tree.dev() + "/parport0") << "not a device";
  PpdevPort port(tree.proc(), tree.dev());

  EXPECT_FALSE(port.claim(0x378));
  EXPECT_EQ(std::string(port.failureReason()),
            "cannot claim " + tree.dev() + "/parport0: Inappropriate ioctl for device");

  EXPECT_FALSE(port.claim(0x278));
  EXPECT_EQ(std::string(port.failureReason()),
            "no device " + tree.dev() + "/parport1 \u2014 load the ppdev module (modprobe ppdev)");
}

// The link over a ppdev port: selectPort claims it and writes control and data once each; a
// port that cannot be had leaves nothing selected, as address 0 does.
TEST(PpdevPortTest, TheLinkDrivesThePortThroughSelectPort) {
  FakeTree tree;
  tree.addPort("parport0", "888\t1912\n");
  RecordingDriver driver;
  PpdevPort port(tree.proc(), tree.dev(), driver);
  usePortDevice(&port);

  selectPort(0x10378);
  EXPECT_EQ(appState.selectedPort, 0x378);
  // Status 0x88: the adapter's line is up; the next read, 0x78, carries the answer 15.
  driver.readValues = {0x88, 0x78};
  EXPECT_EQ(exchangeFirstNibble(0x5, 100), 15);
  EXPECT_EQ(driver.calls,
            (Calls{"open " + tree.dev() + "/parport0", "PPCLAIM fd7", "PPDATADIR fd7 0",
                   "PPWCONTROL fd7 0x00", "PPWDATA fd7 0x00", "PPWDATA fd7 0x15", "PPRSTATUS fd7",
                   "PPRSTATUS fd7", "PPWDATA fd7 0x00"}));

  driver.calls.clear();
  selectPort(0x3BC);
  EXPECT_EQ(appState.selectedPort, 0);
  EXPECT_EQ(exchangeFirstNibble(0x5, 100), -10);
  EXPECT_EQ(driver.calls, (Calls{"PPRELEASE fd7", "close 7"}));
  EXPECT_STREQ(currentPortDevice()->failureReason(),
               "no parallel port at 0x3BC (this machine's: 0x378)");
  usePortDevice(nullptr);
}

}  // namespace
