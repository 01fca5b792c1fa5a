// Reading and classifying the workbench's listening address.
#include "web/listen_address.h"

#include <cstdlib>

namespace {

// Succeeds only when exactly four decimal parts of 0-255 fill the whole text. A failure may leave
// some octets already written, so callers look at them only after true.
bool readIpv4(const std::string& text, unsigned char (&octets)[4]) {
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    std::size_t digits = 0;
    unsigned value = 0;
    // Stopping at three digits keeps the value at 999 or less. A fourth digit is left for the next
    // check: "1270.0.0.1" stops at the '0', which is not the '.' wanted there.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
      value = value * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    octets[part] = static_cast<unsigned char>(value);
  }
  return at == text.size();
}

bool looksLikeIpv6(const std::string& text) {
  if (text.empty() || text.find(':') == std::string::npos) return false;
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != ':' && c != '.') return false;
  }
  return true;
}

bool readPort(const std::string& text, std::uint16_t& port) {
  // Five digits hold the value to 99999, so it cannot overflow before the range check.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

bool readListenAddress(const std::string& text, ListenAddress& address, std::string& error) {
  std::string host = text;
  std::string portText;
  bool hasPort = false;
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) {
      error = "--listen: '" + text + "' has no ']' after the IPv6 address";
      return false;
    }
    // For "[::1]:80" the ']' is at 4: the host is the 3 characters from 1, and the port starts at
    // 6.
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') {
        error = "--listen: '" + text + "': a ':' and the port follow the ']'";
        return false;
      }
      portText = text.substr(close + 2);
      hasPort = true;
    }
    if (!looksLikeIpv6(host)) {
      error = "--listen: '" + host + "' is not an IPv6 address";
      return false;
    }
  } else {
    // An IPv6 address without brackets is refused here: "::1" splits into ":" and "1", and ":" is
    // not IPv4.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
      host = text.substr(0, colon);
      portText = text.substr(colon + 1);
      hasPort = true;
    }
    unsigned char octets[4];
    if (!readIpv4(host, octets)) {
      error = "--listen: '" + host + "' is not an IPv4 address (names are not looked up)";
      return false;
    }
  }
  // Filled apart from the caller's address, which stays unchanged on failure; without a port the
  // defaults remain.
  ListenAddress read;
  read.host = host;
  if (hasPort) {
    if (!readPort(portText, read.port)) {
      error = "--listen: '" + portText + "' is not a port number (0-65535)";
      return false;
    }
    read.portGiven = true;
  }
  address = read;
  return true;
}

bool isLoopbackHost(const std::string& host) {
  unsigned char octets[4];
  if (readIpv4(host, octets)) return octets[0] == 127;
  // Compared as text: another spelling of the same address, such as "0::1", gives false.
  return host == "::1" || host == "0:0:0:0:0:0:0:1";
}

std::string authorityText(const std::string& host, std::uint16_t port) {
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return shown + ":" + std::to_string(port);
}
