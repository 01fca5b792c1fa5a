// Reading /proc/sys/dev/parport and trying the /dev/parportN nodes.
#include "platform/linux/parallel_ports.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/linux/ppdev_port.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPortPrefix[] = "parport";
// sizeof counts the terminating NUL, so the subtraction leaves the 7 letters.
constexpr std::size_t kPortPrefixLength = sizeof kPortPrefix - 1;
// The largest port address: the link keeps 16 bits of it.
constexpr unsigned long kLastIoAddress = 0xFFFF;

// "parport12" -> 12; anything else (such as "default") is not a port.
std::optional<unsigned long> portNumber(const std::string& name) {
  // The bare prefix is refused too, so at least one character follows for the loop to check.
  if (name.size() <= kPortPrefixLength || name.compare(0, kPortPrefixLength, kPortPrefix) != 0) {
    return std::nullopt;
  }
  unsigned long number = 0;
  for (std::size_t i = kPortPrefixLength; i < name.size(); ++i) {
    // The limit is tested before the next digit is added: 9999 may still grow to 99999, but a
    // sixth digit after 12345 is refused. The multiplication below therefore can't overflow.
    // Leading zeros pass, so "parport007" gives 7.
    if (name[i] < '0' || name[i] > '9' || number > 9999) return std::nullopt;
    number = number * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  return number;
}

// base-addr holds "base<TAB>base_hi" in decimal; only the first number is the port's base.
std::optional<unsigned long> readBaseAddress(const fs::path& file) {
  std::ifstream in(file);
  std::string first;
  // Extraction stops at the tab, so "888<TAB>1912" leaves "888". A missing or empty file fails
  // here.
  if (!(in >> first)) return std::nullopt;
  char* end = nullptr;
  // strtoul reports overflow only through errno and never clears it, so an earlier error would
  // otherwise look like a failure of this number.
  errno = 0;
  unsigned long value = std::strtoul(first.c_str(), &end, 0);
  if (errno != 0 || end == first.c_str() || *end != '\0') return std::nullopt;
  return value;
}

// A file that can't be read gives an empty string, which describeParallelPorts prints as
// "unknown".
std::string readModes(const fs::path& file) {
  std::ifstream in(file);
  std::string modes;
  std::getline(in, modes);
  return modes;
}

}  // namespace

// A directory that can't be opened gives an empty list, not an exception; callers take an empty
// list to mean that no port driver is loaded. A port whose base can't be read stays in the list
// with an empty base.
std::vector<ParallelPort> readParallelPorts(const std::string& procRoot) {
  std::vector<ParallelPort> ports;
  std::error_code error;
  fs::directory_iterator entries(fs::path(procRoot) / "sys/dev/parport", error);
  if (error) return ports;
  for (const auto& entry : entries) {
    std::optional<unsigned long> number = portNumber(entry.path().filename().string());
    if (!number) continue;
    ParallelPort port;
    port.number = *number;
    port.base = readBaseAddress(entry.path() / "base-addr");
    port.modes = readModes(entry.path() / "modes");
    ports.push_back(port);
  }
  // Directory order is unspecified. Comparing numbers, not names, puts parport2 before parport10.
  std::sort(ports.begin(), ports.end(),
            [](const ParallelPort& a, const ParallelPort& b) { return a.number < b.number; });
  return ports;
}

std::string portAddressText(unsigned long address) {
  // Room for "0x", the 16 digits of a 64-bit value and the NUL; 888 becomes "0x378".
  char text[24];
  std::snprintf(text, sizeof text, "0x%lX", address);
  return text;
}

// Only words the message; it doesn't search ports for the address, so the caller must already know
// that none matches. With ports present it lists their bases, as in "(this machine's: 0x378
// 0x278)".
std::string noParallelPortAt(unsigned long address, const std::vector<ParallelPort>& ports) {
  std::string reason = "no parallel port at " + portAddressText(address);
  if (ports.empty()) {
    return reason +
           " \u2014 load the port hardware driver (modprobe parport_pc; name parport_pc in a "
           "file in /etc/modules-load.d/ to load it at every start)";
  }
  reason += " (this machine's:";
  for (const ParallelPort& port : ports) {
    reason += ' ';
    reason += port.base ? portAddressText(*port.base) : std::string("unknown");
  }
  return reason + ")";
}

std::string parallelPortDevice(const std::string& devRoot, unsigned long number) {
  return devRoot + "/" + kPortPrefix + std::to_string(number);
}

// Takes the positive errno value, which ppdevOpenProblem gets by negating the driver's result.
std::string ppdevOpenFailure(const std::string& path, int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied on " + path + " \u2014 add the user to group lp";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no device " + path + " \u2014 load the ppdev module (modprobe ppdev)";
    default:
      return "cannot open " + path + ": " + std::strerror(error);
  }
}

// Tries the node by really opening it and closes it at once. An empty string means that the open
// succeeded.
std::string ppdevOpenProblem(const std::string& path, PpdevDriver& driver) {
  int fd = driver.open(path.c_str());
  if (fd < 0) return ppdevOpenFailure(path, -fd);
  driver.close(fd);
  return "";
}

// Sets base only for Found and error only for Unknown. Text outside devRoot, or without a
// well-formed parport number, is NotADevice and left for the caller to interpret, while a
// well-formed name that no listed port carries is Unknown.
PortDeviceName baseAddressOfDevice(const std::string& text, const std::string& procRoot,
                                   const std::string& devRoot, std::uint16_t& base,
                                   std::string& error) {
  const std::string directory = devRoot + "/";
  if (text.compare(0, directory.size(), directory) != 0) return PortDeviceName::NotADevice;
  std::optional<unsigned long> number = portNumber(text.substr(directory.size()));
  if (!number) return PortDeviceName::NotADevice;
  for (const ParallelPort& port : readParallelPorts(procRoot)) {
    if (port.number != *number) continue;
    // The range check also keeps the cast to 16 bits below from silently cutting a larger address
    // down to a different port.
    if (!port.base || *port.base > kLastIoAddress) {
      error = text + ": the kernel gives no usable base address for " + kPortPrefix +
              std::to_string(*number);
      return PortDeviceName::Unknown;
    }
    base = static_cast<std::uint16_t>(*port.base);
    return PortDeviceName::Found;
  }
  error = text + ": no such parallel port (zekucode-cli ports lists them)";
  return PortDeviceName::Unknown;
}

// Turns a device name into the hexadecimal text of its address, without "0x": a base of 888 gives
// "378". Other text passes through unchanged and unchecked with true. On false, portText is
// untouched and error holds the reason.
bool resolvePortText(const std::string& text, const std::string& procRoot,
                     const std::string& devRoot, std::string& portText, std::string& error) {
  std::uint16_t base = 0;
  switch (baseAddressOfDevice(text, procRoot, devRoot, base, error)) {
    case PortDeviceName::NotADevice:
      portText = text;
      return true;
    case PortDeviceName::Found: {
      // Four digits at most, since base has 16 bits, plus the NUL.
      char hex[8];
      std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(base));
      portText = hex;
      return true;
    }
    case PortDeviceName::Unknown:
      break;
  }
  return false;
}

// Writes one line for each port, such as "/dev/parport0  base 0x378  modes SPP  usable". The last
// part comes from opening the node now, so it reflects the rights of the user running the program.
std::string describeParallelPorts(const std::string& procRoot, const std::string& devRoot,
                                  PpdevDriver& driver) {
  std::vector<ParallelPort> ports = readParallelPorts(procRoot);
  if (ports.empty()) {
    return "no parallel ports: the kernel lists none in " + procRoot +
           "/sys/dev/parport.\n"
           "  Load the drivers with: modprobe parport_pc ppdev\n"
           "  and give the user the ports with: usermod -a -G lp USER (then log in again)\n";
  }
  std::string report;
  for (const ParallelPort& port : ports) {
    const std::string device = parallelPortDevice(devRoot, port.number);
    report += device;
    report += "  base " + (port.base ? portAddressText(*port.base) : std::string("unknown"));
    report += "  modes " + (port.modes.empty() ? std::string("unknown") : port.modes);
    const std::string problem = ppdevOpenProblem(device, driver);
    report += problem.empty() ? "  usable" : "  not usable: " + problem;
    report += "\n";
  }
  return report;
}
