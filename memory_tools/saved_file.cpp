// Whole-file writes that replace atomically, and the magic/version/checksum envelope.
#include "memory_tools/saved_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kHeaderSize = 8 + 4 + 8;
constexpr std::size_t kChecksumSize = 4;
// Sessions and backups are a few MiB; a file much larger than that is not one of ours and is
// not read into memory.
constexpr std::uint64_t kLargestPayload = 256u << 20;

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr auto kCrcTable = makeCrcTable();

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t getLittleEndian(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{in[i]} << (8 * i);
  return value;
}

std::string reasonOf(const std::string& what, int errorNumber) {
  return what + ": " + std::strerror(errorNumber);
}

#if defined(_WIN32)

int openNewFile(const std::string& path, std::string& tempPath) {
  tempPath = path + ".new" + std::to_string(GetCurrentProcessId());
  return _open(tempPath.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, 0600);
}
bool flushToDisk(int fd) {
  return _commit(fd) == 0;
}
bool replaceFile(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  errno = EACCES;
  return false;
}
int closeFile(int fd) {
  return _close(fd);
}
long writeSome(int fd, const std::uint8_t* data, std::size_t size) {
  const unsigned piece = size > (1u << 30) ? 1u << 30 : static_cast<unsigned>(size);
  return _write(fd, data, piece);
}

#else

int openNewFile(const std::string& path, std::string& tempPath) {
  std::string pattern = path + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  tempPath = pattern;
  if (fd >= 0) {
    // mkstemp makes the file private; give it the permissions any new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  return fd;
}
bool flushToDisk(int fd) {
  return ::fsync(fd) == 0;
}
bool replaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
int closeFile(int fd) {
  return ::close(fd);
}
long writeSome(int fd, const std::uint8_t* data, std::size_t size) {
  return static_cast<long>(::write(fd, data, size));
}

#endif

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long written = writeSome(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  crc = ~crc;
  for (const std::uint8_t value : bytes) crc = kCrcTable[(crc ^ value) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool readWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = reasonOf("cannot open " + path, errno);
    return false;
  }
  bytes.clear();
  std::array<std::uint8_t, 1 << 16> piece;
  std::size_t got = 0;
  while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    if (bytes.size() > limit) break;
  }
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    error = reasonOf("cannot read " + path, readError);
    return false;
  }
  return true;
}

bool writeFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes,
                        std::string& error) {
  std::string tempPath;
  const int fd = openNewFile(path, tempPath);
  if (fd < 0) {
    error = reasonOf("cannot create a new file beside " + path, errno);
    return false;
  }
  const bool written = writeAll(fd, bytes) && flushToDisk(fd);
  const int writeError = errno;
  const bool closed = closeFile(fd) == 0;
  if (!written || !closed) {
    std::remove(tempPath.c_str());
    error = reasonOf("cannot write " + path, written ? errno : writeError);
    return false;
  }
  if (!replaceFile(tempPath, path)) {
    const int renameError = errno;
    std::remove(tempPath.c_str());
    error = reasonOf("cannot replace " + path, renameError);
    return false;
  }
  return true;
}

bool writeSavedFile(const std::string& path, const SavedFileMagic& magic, std::uint32_t version,
                    std::span<const std::uint8_t> payload, std::string& error) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kHeaderSize + payload.size() + kChecksumSize);
  bytes.insert(bytes.end(), magic, magic + sizeof magic);
  putLittleEndian(bytes, version, 4);
  putLittleEndian(bytes, payload.size(), 8);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  putLittleEndian(bytes, crc32(bytes), 4);
  return writeFileReplacing(path, bytes, error);
}

SavedFileCheck readSavedFile(const std::string& path, const SavedFileMagic& magic,
                             std::uint32_t version, std::vector<std::uint8_t>& payload,
                             std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!readWholeFile(path, kLargestPayload + kHeaderSize + kChecksumSize, bytes, error)) {
    return SavedFileCheck::CannotOpen;
  }
  if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
    error = path + " is not a file of this kind";
    return SavedFileCheck::NotOurs;
  }
  if (bytes.size() < kHeaderSize + kChecksumSize) {
    error = path + " is damaged (cut short)";
    return SavedFileCheck::Damaged;
  }
  const auto fileVersion = static_cast<std::uint32_t>(getLittleEndian(bytes.data() + 8, 4));
  if (fileVersion != version) {
    error = path + " was written in format version " + std::to_string(fileVersion) +
            "; this program reads version " + std::to_string(version);
    return SavedFileCheck::OtherVersion;
  }
  const std::uint64_t payloadSize = getLittleEndian(bytes.data() + 12, 8);
  if (payloadSize > kLargestPayload || bytes.size() != kHeaderSize + payloadSize + kChecksumSize) {
    error = path + " is damaged (its size does not match its header)";
    return SavedFileCheck::Damaged;
  }
  const std::size_t checked = bytes.size() - kChecksumSize;
  const auto stored = static_cast<std::uint32_t>(getLittleEndian(bytes.data() + checked, 4));
  if (crc32(std::span(bytes).first(checked)) != stored) {
    error = path + " is damaged (wrong checksum)";
    return SavedFileCheck::Damaged;
  }
  payload.assign(bytes.begin() + kHeaderSize, bytes.begin() + static_cast<std::ptrdiff_t>(checked));
  return SavedFileCheck::Ok;
}
