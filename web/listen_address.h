// The workbench's --listen text: an IPv4 or bracketed IPv6 address and a port, and whether the
// address is a loopback one that only this machine can reach.
#pragma once

#include <cstdint>
#include <string>

// The port the workbench tries first when --listen gives none; the next ones up are tried when
// it is taken.
inline constexpr std::uint16_t kDefaultWorkbenchPort = 8378;

struct ListenAddress {
  std::string host = "127.0.0.1";  // an address literal, without brackets
  std::uint16_t port = kDefaultWorkbenchPort;
  bool portGiven = false;  // false: the default port or the next free one
};

// Reads "ADDRESS:PORT", "[V6ADDRESS]:PORT" or "ADDRESS" (port 0 means any free one). False, with
// a message, for a text that is not an address literal with a port of 0-65535; names are not
// looked up, so what is printed is what is listened on.
bool readListenAddress(const std::string& text, ListenAddress& address, std::string& error);

// True for 127.0.0.0/8 and ::1.
bool isLoopbackHost(const std::string& host);

// "127.0.0.1:8378" or "[::1]:8378": the address as a URL's authority and a Host header hold it.
std::string authorityText(const std::string& host, std::uint16_t port);
