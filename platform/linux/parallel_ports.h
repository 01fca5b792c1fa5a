// The parallel ports the kernel knows, as /proc/sys/dev/parport lists them, and whether this
// user may open each one's ppdev node /dev/parportN.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PpdevDriver;

struct ParallelPort {
  unsigned long number = 0;           // N of parportN
  std::optional<unsigned long> base;  // the data register's address; none if unreadable
  std::string modes;                  // as the kernel lists them, "PCSPP,TRISTATE,EPP"
};

// Every parportN under procRoot/sys/dev/parport, by number.
std::vector<ParallelPort> readParallelPorts(const std::string& procRoot);

// "0x378", as messages write a port address.
std::string portAddressText(unsigned long address);

// Why no port has this address, given the ports there are: their addresses, or, with none at
// all, the port hardware driver to load and how to keep it loaded.
std::string noParallelPortAt(unsigned long address, const std::vector<ParallelPort>& ports);

// The device node of port N under devRoot.
std::string parallelPortDevice(const std::string& devRoot, unsigned long number);

// Why opening the node failed with this errno, with what would help.
std::string ppdevOpenFailure(const std::string& path, int error);

// "" when the node opens read-write (it is closed again at once), or why not.
std::string ppdevOpenProblem(const std::string& path, PpdevDriver& driver);

// A port text that names a device node devRoot/parportN instead of an address.
enum class PortDeviceName { NotADevice, Found, Unknown };
// NotADevice: text is no devRoot/parportN, read it as an address. Found: base is the port's
// address. Unknown: the kernel lists no such port (or no readable address), error says so.
PortDeviceName baseAddressOfDevice(const std::string& text, const std::string& procRoot,
                                   const std::string& devRoot, std::uint16_t& base,
                                   std::string& error);

// The port text as the port field reads it: a devRoot/parportN becomes that port's base
// address in hex ("D010"); any other text is kept. False, with why, for a device name the
// kernel does not know.
bool resolvePortText(const std::string& text, const std::string& procRoot,
                     const std::string& devRoot, std::string& portText, std::string& error);

// The report of `zekucode-cli ports`: one line per port, or the "no parallel ports" hints.
std::string describeParallelPorts(const std::string& procRoot, const std::string& devRoot,
                                  PpdevDriver& driver);
