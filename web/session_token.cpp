// The token from getrandom(2) on Linux and RtlGenRandom on Windows.
#include "web/session_token.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
// RtlGenRandom, exported by advapi32 as SystemFunction036.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);
#else
#include <sys/random.h>
#endif

namespace {

constexpr std::size_t kTokenBytes = 16;

bool fillRandom(unsigned char* bytes, std::size_t count, std::string& error) {
#ifdef _WIN32
  if (!SystemFunction036(bytes, static_cast<ULONG>(count))) {
    error = "the system's random source (RtlGenRandom) failed";
    return false;
  }
  return true;
#else
  std::size_t done = 0;
  // getrandom may deliver fewer bytes than asked for, or be interrupted by a signal before any;
  // the loop asks again for the rest until all `count` bytes are filled.
  while (done < count) {
    const ssize_t got = getrandom(bytes + done, count - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::string("the system's random source failed: ") + std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
#endif
}

}  // namespace

bool makeSessionToken(std::string& token, std::string& error) {
  unsigned char bytes[kTokenBytes];
  if (!fillRandom(bytes, sizeof bytes, error)) return false;
  static const char kDigits[] = "0123456789abcdef";
  token.clear();
  for (const unsigned char byte : bytes) {
    // High half first, two digits a byte: 0x3F becomes "3f", and the 16 bytes become 32 digits.
    token += kDigits[byte >> 4];
    token += kDigits[byte & 0x0F];
  }
  return true;
}

bool tokensEqual(const std::string& given, const std::string& expected) {
  // A difference in length sets a bit that no later step can clear, because the loop only adds
  // bits. The loop runs over all of `expected`, and a shorter `given` is read as if filled up with
  // '\0'.
  unsigned difference = given.size() == expected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const char g = i < given.size() ? given[i] : '\0';
    difference |= static_cast<unsigned>(static_cast<unsigned char>(g ^ expected[i]));
  }
  return difference == 0;
}
