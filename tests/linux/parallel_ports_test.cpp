// The port list of `zekucode-cli ports` and the /dev/parportN names of --port, on made-up /proc
// and /dev trees with a recording driver that refuses opens on request.
#include "platform/linux/parallel_ports.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "tests/linux/ppdev_fixture.h"

namespace {

// Checks the text listing of parallel ports and the lookup from a device path to a port address.
// The listing tests build a fresh FakeTree for each case, run the code on it with a
// RecordingDriver, and compare both the report and the driver's calls. The lookup tests share one
// tree across their cases and need no driver. Expected texts are written with a placeholder for
// the device directory, which is known only once the tree exists, so it is filled in just before
// comparing.
struct ProcEntry {
  const char* name;
  const char* baseAddr;  // null: no base-addr file
  const char* modes;     // null: no modes file
};

struct ListCase {
  const char* what;
  std::vector<ProcEntry> entries;
  std::map<std::string, int> openErrors;  // "parportN" -> errno
  std::vector<std::string> lines;         // "DEV" stands for the made-up /dev
};

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty: it would match at every
// position and the loop would never end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

TEST(ParallelPorts, OneLinePerPortWithItsAddressModesAndWhetherItOpens) {
  // The base-addr files hold decimal numbers and the first one counts: 888 is listed as 0x378 and
  // 53264 as 0xD010. The last case adds parport10 before parport2 to show that ports sort by
  // number, not as text.
  const std::vector<ListCase> cases = {
      {"a motherboard port",
       {{"parport0", "888\t1912\n", "PCSPP,TRISTATE,COMPAT,EPP,ECP\n"}},
       {},
       {"DEV/parport0  base 0x378  modes PCSPP,TRISTATE,COMPAT,EPP,ECP  usable"}},
      {"a PCIe card at an odd address, not this user's",
       {{"parport0", "888\t1912\n", "PCSPP\n"}, {"parport1", "53264\t53256\n", "PCSPP,TRISTATE\n"}},
       {{"parport1", EACCES}},
       {"DEV/parport0  base 0x378  modes PCSPP  usable",
        "DEV/parport1  base 0xD010  modes PCSPP,TRISTATE  not usable: permission denied on "
        "DEV/parport1 \u2014 add the user to group lp"}},
      {"parport loaded, ppdev not",
       {{"parport0", "632\t1656\n", "PCSPP\n"}},
       {{"parport0", ENOENT}},
       {"DEV/parport0  base 0x278  modes PCSPP  not usable: no device DEV/parport0 \u2014 load "
        "the ppdev module (modprobe ppdev)"}},
      {"another open error",
       {{"parport0", "888\t1912\n", "PCSPP\n"}},
       {{"parport0", EBUSY}},
       {"DEV/parport0  base 0x378  modes PCSPP  not usable: cannot open DEV/parport0: Device or "
        "resource busy"}},
      {"in number order, the default entry left out, unreadable files said so",
       {{"parport10", "956\t0\n", "PCSPP\n"},
        {"default", nullptr, nullptr},
        {"parport2", "junk\n", nullptr}},
       {},
       {"DEV/parport2  base unknown  modes unknown  usable",
        "DEV/parport10  base 0x3BC  modes PCSPP  usable"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTree tree;
    for (const ProcEntry& entry : c.entries) tree.addPort(entry.name, entry.baseAddr, entry.modes);
    RecordingDriver driver;
    // The driver looks errors up by the full path given to open, so the short name is extended
    // with this tree's device directory.
    for (const auto& [name, error] : c.openErrors)
      driver.openErrors[tree.dev() + "/" + name] = error;

    std::string expected;
    // Every line ends with a newline, the last one included.
    for (const std::string& line : c.lines) expected += replaceAll(line, "DEV", tree.dev()) + "\n";
    // The whole text is compared, so an extra line, such as one for the default entry, or a wrong
    // order fails too.
    EXPECT_EQ(describeParallelPorts(tree.proc(), tree.dev(), driver), expected);
    // Every node that opened is closed again, and nothing is claimed.
    for (const std::string& call : driver.calls) {
      EXPECT_TRUE(call.rfind("open ", 0) == 0 || call.rfind("close ", 0) == 0) << call;
    }
    // Each listed port is opened once, and a refused open is recorded as well but has no close.
    // With two ports and one refusal, one open succeeds and three calls are expected.
    const std::size_t opened = c.lines.size() - c.openErrors.size();
    EXPECT_EQ(driver.calls.size(), c.lines.size() + opened);
  }
}

TEST(ParallelPorts, NoPortsGivesTheHints) {
  const std::vector<std::vector<ProcEntry>> cases = {
      {},                               // no parport directory at all
      {{"default", nullptr, nullptr}},  // parport loaded, no port found
  };
  for (const auto& entries : cases) {
    FakeTree tree;
    for (const ProcEntry& entry : entries) tree.addPort(entry.name, entry.baseAddr, entry.modes);
    RecordingDriver driver;
    const std::string report = describeParallelPorts(tree.proc(), tree.dev(), driver);
    // Only the opening and the two hints are pinned, so the rest of the wording may change.
    EXPECT_EQ(report.rfind("no parallel ports: ", 0), 0u) << report;
    EXPECT_NE(report.find("modprobe parport_pc ppdev"), std::string::npos) << report;
    EXPECT_NE(report.find("-G lp"), std::string::npos) << report;
    EXPECT_TRUE(driver.calls.empty());
  }
}

// A null error means that the message must stay empty.
struct NameCase {
  const char* text;  // "DEV" stands for the made-up /dev
  PortDeviceName result;
  std::uint16_t base;
  const char* error;  // part of the message, for Unknown
};

TEST(ParallelPorts, ADeviceNameGivesThePortsBaseAddress) {
  FakeTree tree;
  tree.addPort("parport0", "888\t1912\n");
  tree.addPort("parport1", "53264\t53256\n");
  tree.addPort("parport2", "junk\n");
  // 70000 does not fit the 16-bit address; cut down it would be 4464, so it must be refused and
  // not truncated.
  tree.addPort("parport3", "70000\t0\n");
  // Unknown is for well-formed names without a usable port. Plain addresses, a missing number,
  // trailing letters and a number too big to hold are NotADevice, which sets no error.
  const std::vector<NameCase> cases = {
      {"DEV/parport0", PortDeviceName::Found, 0x378, nullptr},
      {"DEV/parport1", PortDeviceName::Found, 0xD010, nullptr},
      {"DEV/parport7", PortDeviceName::Unknown, 0, "DEV/parport7: no such parallel port"},
      {"DEV/parport2", PortDeviceName::Unknown, 0, "no usable base address for parport2"},
      {"DEV/parport3", PortDeviceName::Unknown, 0, "no usable base address for parport3"},
      {"378", PortDeviceName::NotADevice, 0, nullptr},
      {"D010", PortDeviceName::NotADevice, 0, nullptr},
      {"DEV/parport", PortDeviceName::NotADevice, 0, nullptr},
      {"DEV/parport0x", PortDeviceName::NotADevice, 0, nullptr},
      {"DEV/lp0", PortDeviceName::NotADevice, 0, nullptr},
      {"DEV/parport99999999999999999999", PortDeviceName::NotADevice, 0, nullptr},
  };
  for (const NameCase& c : cases) {
    const std::string text = replaceAll(c.text, "DEV", tree.dev());
    SCOPED_TRACE(text);
    // Starting from 0 makes a refused name that still stores an address fail the check below.
    std::uint16_t base = 0;
    std::string error;
    EXPECT_EQ(baseAddressOfDevice(text, tree.proc(), tree.dev(), base, error), c.result);
    EXPECT_EQ(base, c.base);
    if (c.error != nullptr) {
      EXPECT_NE(error.find(replaceAll(c.error, "DEV", tree.dev())), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

// A device path turns into bare upper-case hex digits, as 53264 gives D010. Text that names no
// device passes through unchanged, even when empty, and counts as resolved.
TEST(ParallelPorts, APortTextNamingADeviceBecomesItsAddress) {
  FakeTree tree;
  tree.addPort("parport0", "888\t1912\n");
  tree.addPort("parport1", "53264\t53256\n");
  const struct {
    std::string text;
    bool resolved;
    const char* portText;
  } cases[] = {
      {tree.dev() + "/parport1", true, "D010"},
      {tree.dev() + "/parport0", true, "378"},
      {tree.dev() + "/parport5", false, ""},
      {"3bc", true, "3bc"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string portText;
    std::string error;
    EXPECT_EQ(resolvePortText(c.text, tree.proc(), tree.dev(), portText, error), c.resolved);
    EXPECT_EQ(portText, c.portText);
    // An error text is present exactly when the name could not be resolved.
    EXPECT_EQ(error.empty(), c.resolved) << error;
  }
}

}  // namespace
