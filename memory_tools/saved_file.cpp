// Whole-file writes that replace atomically, and the magic/version/checksum envelope.
#include "memory_tools/saved_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "common/little_endian.h"
#include "common/pending_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHeaderSize = 8 + 4 + 8;
constexpr std::size_t kChecksumSize = 4;
// The most that fields of a later format may add after the payload.
constexpr std::size_t kLargestLaterFields = 1 << 20;

// The version field: the writer's format version in the low 16 bits, the oldest version that
// reads the file in the high 16; 0 there (every file before the split) means the writer's own.
std::uint32_t versionField(const SavedFormat& format) {
  const std::uint32_t oldest = format.oldestReader == format.version ? 0 : format.oldestReader;
  return format.version | oldest << 16;
}

SavedFormat formatOf(std::uint32_t field) {
  const std::uint32_t version = field & 0xFFFF;
  const std::uint32_t oldest = field >> 16;
  return {version, oldest == 0 ? version : oldest};
}

// Table k gives the CRC of a byte followed by k zero bytes, so that sixteen bytes are taken in
// one step of sixteen independent look-ups (the sliced table method) instead of sixteen
// dependent ones.
constexpr std::size_t kCrcSlices = 16;
constexpr std::array<std::array<std::uint32_t, 256>, kCrcSlices> makeCrcTables() {
  std::array<std::array<std::uint32_t, 256>, kCrcSlices> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < kCrcSlices; ++k) {
    for (std::size_t n = 0; n < 256; ++n) {
      const std::uint32_t previous = tables[k - 1][n];
      tables[k][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}
constexpr auto kCrcTables = makeCrcTables();

#if defined(__x86_64__) && defined(__GNUC__)
#define ZEKUCODE_CRC_FOLDING 1

// One lane carried forward over the distance that `keys` span, and the next bytes added.
__attribute__((target("pclmul,sse4.1"))) __m128i fold(__m128i lane, __m128i keys, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(lane, keys, 0x00), _mm_clmulepi64_si128(lane, keys, 0x11)),
      next);
}

// Four 128-bit lanes over the next 64 bytes, as foldCrc carries them.
struct FoldLanes {
  __m128i x1, x2, x3, x4;
};

// One 512-bit lane (four 128-bit ones side by side) carried forward and the next bytes added.
__attribute__((target("avx512f,vpclmulqdq"))) __m512i foldWide(__m512i lane, __m512i keys,
                                                               __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(lane, keys, 0x00),
                                   _mm512_clmulepi64_epi128(lane, keys, 0x11), next, 0x96);
}

// The first `length` bytes (a multiple of 256, at least 256) folded as foldCrc folds them, but
// 256 bytes at a time in four 512-bit lanes, which are then folded into one and handed back
// as the four 128-bit lanes of the last 64 bytes.
__attribute__((target("avx512f,vpclmulqdq"))) FoldLanes foldCrcWide(const std::uint8_t* at,
                                                                    std::size_t length,
                                                                    std::uint32_t crc) {
  const __m512i over256 = _mm512_set_epi64(0x01322d1430, 0x011542778a, 0x01322d1430, 0x011542778a,
                                           0x01322d1430, 0x011542778a, 0x01322d1430, 0x011542778a);
  const __m512i over64 = _mm512_set_epi64(0x01c6e41596, 0x0154442bd4, 0x01c6e41596, 0x0154442bd4,
                                          0x01c6e41596, 0x0154442bd4, 0x01c6e41596, 0x0154442bd4);
  __m512i z1 = _mm512_xor_si512(_mm512_loadu_si512(at),
                                _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m512i z2 = _mm512_loadu_si512(at + 64);
  __m512i z3 = _mm512_loadu_si512(at + 128);
  __m512i z4 = _mm512_loadu_si512(at + 192);
  for (at += 256, length -= 256; length >= 256; length -= 256, at += 256) {
    z1 = foldWide(z1, over256, _mm512_loadu_si512(at));
    z2 = foldWide(z2, over256, _mm512_loadu_si512(at + 64));
    z3 = foldWide(z3, over256, _mm512_loadu_si512(at + 128));
    z4 = foldWide(z4, over256, _mm512_loadu_si512(at + 192));
  }
  z1 = foldWide(z1, over64, z2);
  z1 = foldWide(z1, over64, z3);
  z1 = foldWide(z1, over64, z4);
  // Through memory: the lane extracts of this compiler's headers warn of an undefined value.
  std::uint8_t last[64];
  _mm512_storeu_si512(last, z1);
  const auto lane = [&last](std::size_t n) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(last + 16 * n));
  };
  return {lane(0), lane(1), lane(2), lane(3)};
}

bool canFoldCrcWide() {
  static const bool can = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
  return can;
}

// The CRC register (inverted, as between the table steps) carried over `length` bytes, a
// multiple of 16 and at least 64, by folding: four 128-bit lanes are multiplied forward over
// 64 bytes at a time with carry-less multiplication, folded into one, and that one is reduced
// to 32 bits (Barrett). The constants are x^k mod P for the bit-reflected polynomial
// 0xEDB88320 at the distances each fold spans, and P's own for the reduction.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t foldCrc(const std::uint8_t* at,
                                                               std::size_t length,
                                                               std::uint32_t crc) {
  const auto load = [](const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  };
  const __m128i over64 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i over16 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i to32 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

  // The bulk 256 bytes at a time where the processor folds 512 bits in one instruction.
  FoldLanes lanes{};
  if (length >= 256 && canFoldCrcWide()) {
    const std::size_t wide = length & ~std::size_t{255};
    lanes = foldCrcWide(at, wide, crc);
    at += wide;
    length -= wide;
  } else {
    lanes = {_mm_xor_si128(load(at), _mm_cvtsi32_si128(static_cast<int>(crc))), load(at + 16),
             load(at + 32), load(at + 48)};
    at += 64;
    length -= 64;
  }
  __m128i x1 = lanes.x1;
  __m128i x2 = lanes.x2;
  __m128i x3 = lanes.x3;
  __m128i x4 = lanes.x4;
  for (; length >= 64; length -= 64, at += 64) {
    x1 = fold(x1, over64, load(at));
    x2 = fold(x2, over64, load(at + 16));
    x3 = fold(x3, over64, load(at + 32));
    x4 = fold(x4, over64, load(at + 48));
  }
  x1 = fold(x1, over16, x2);
  x1 = fold(x1, over16, x3);
  x1 = fold(x1, over16, x4);
  for (; length >= 16; length -= 16, at += 16) x1 = fold(x1, over16, load(at));

  // 128 bits to 64, then to 32 + 32, then the Barrett reduction.
  x2 = _mm_clmulepi64_si128(x1, over16, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), to32, 0x00), x2);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), barrett, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool canFoldCrc() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

std::string reasonOf(const std::string& what, int errorNumber) {
  return what + ": " + std::strerror(errorNumber);
}

// The file `path` finally names: its symbolic links followed, a relative one from its own
// folder, so that the file behind a link is replaced and the link stays. False with a reason
// for a loop or a link that cannot be read.
bool followLinks(const std::string& path, std::string& target, std::string& error) {
  fs::path at = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code code;
    if (fs::symlink_status(at, code).type() != fs::file_type::symlink) {
      target = at.string();
      return true;
    }
    const fs::path link = fs::read_symlink(at, code);
    if (code) {
      error = "cannot follow the link " + at.string() + ": " + code.message();
      return false;
    }
    at = link.is_absolute() ? link : at.parent_path() / link;
  }
  error = reasonOf("cannot follow the links of " + path, ELOOP);
  return false;
}

// A device, a FIFO or a socket takes the bytes as a stream; it is never replaced.
bool writeToStream(const std::string& path, std::span<const std::uint8_t> bytes,
                   std::string& error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    error = reasonOf("cannot open " + path, errno);
    return false;
  }
  bool failed = std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
                std::fflush(out) != 0 || std::ferror(out) != 0;
  int writeError = errno;
  if (std::fclose(out) != 0 && !failed) {
    failed = true;
    writeError = errno;
  }
  if (failed) error = reasonOf("cannot write " + path, writeError);
  return !failed;
}

// Up to `count` more bytes of `file` onto the end of `bytes`; fewer only at the end of the file
// or on a read error (ferror tells). With `checksum`, the CRC-32 there is carried over every
// byte read but the last kChecksumSize, each piece taken while it is still in the cache.
void readUpTo(std::FILE* file, std::size_t count, std::vector<std::uint8_t>& bytes,
              std::uint32_t* checksum = nullptr) {
  // Straight into the vector, a piece at a time, so that a count larger than the file takes no
  // more memory than the file; a piece is small enough to stay in the cache for the checksum.
  constexpr std::size_t kPiece = 1 << 20;
  std::size_t checked = bytes.size();
  while (count > 0) {
    const std::size_t want = count < kPiece ? count : kPiece;
    const std::size_t at = bytes.size();
    bytes.resize(at + want);
    const std::size_t got = std::fread(bytes.data() + at, 1, want, file);
    bytes.resize(at + got);
    count -= got;
    if (checksum != nullptr && bytes.size() > checked + kChecksumSize) {
      const std::size_t upTo = bytes.size() - kChecksumSize;
      *checksum = crc32(std::span(bytes).subspan(checked, upTo - checked), *checksum);
      checked = upTo;
    }
    if (got < want) return;
  }
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  const auto& t = kCrcTables;
  crc = ~crc;
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  const auto word = [](const std::uint8_t* four) {
    return std::uint32_t{four[0]} | std::uint32_t{four[1]} << 8 | std::uint32_t{four[2]} << 16 |
           std::uint32_t{four[3]} << 24;
  };
  // Byte i of the sixteen goes through table 15 - i.
  const auto slice = [](std::uint32_t four, std::size_t table) {
    const auto& tables = kCrcTables;
    return tables[table][four & 0xFF] ^ tables[table - 1][(four >> 8) & 0xFF] ^
           tables[table - 2][(four >> 16) & 0xFF] ^ tables[table - 3][four >> 24];
  };
#if defined(ZEKUCODE_CRC_FOLDING)
  if (left >= 64 && canFoldCrc()) {
    const std::size_t folded = left & ~std::size_t{15};
    crc = foldCrc(at, folded, crc);
    at += folded;
    left -= folded;
  }
#endif
  for (; left >= kCrcSlices; left -= kCrcSlices, at += kCrcSlices) {
    crc = slice(crc ^ word(at), 15) ^ slice(word(at + 4), 11) ^ slice(word(at + 8), 7) ^
          slice(word(at + 12), 3);
  }
  for (; left > 0; --left, ++at) crc = t[0][(crc ^ *at) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool readWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = reasonOf("cannot open " + path, errno);
    return false;
  }
  const bool read = readWholeStream(file, path, limit, bytes, error);
  std::fclose(file);
  return read;
}

bool readWholeStream(std::FILE* file, const std::string& path, std::size_t limit,
                     std::vector<std::uint8_t>& bytes, std::string& error) {
  bytes.clear();
  std::array<std::uint8_t, 1 << 16> piece;
  std::size_t got = 0;
  while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    if (bytes.size() > limit) break;
  }
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  if (failed) {
    error = reasonOf("cannot read " + path, readError);
    return false;
  }
  return true;
}

FileWrite writeFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes,
                             std::string& error, NonRegularTarget nonRegular,
                             unsigned newFileMode) {
  // What the name gives with every link followed by the system, /dev/stdout on a pipe among
  // them: a stream is written through the name as given.
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  const bool exists = status.type() != fs::file_type::not_found;
  if (exists && code) {
    error = "cannot look at " + path + ": " + code.message();
    return FileWrite::NotCreated;
  }
  if (exists && status.type() != fs::file_type::regular) {
    if (nonRegular == NonRegularTarget::Refuse) {
      error = path + " is not a regular file; it is left as it is";
      return FileWrite::NotCreated;
    }
    return writeToStream(path, bytes, error) ? FileWrite::Done : FileWrite::NotWritten;
  }
  std::string target;
  if (!followLinks(path, target, error)) return FileWrite::NotCreated;

  PendingFile file;
  if (!file.open(target, newFileMode)) {
    error = reasonOf("cannot create " + target, errno);
    return FileWrite::NotCreated;
  }
  // The file it replaces keeps its permissions: a private file stays private.
  const auto mode = static_cast<unsigned>(status.permissions() & fs::perms::mask);
  if (!file.write(bytes) || (exists && !file.setMode(mode))) {
    error = reasonOf("cannot write " + target, errno);
    return FileWrite::NotWritten;
  }
  if (!file.place(true)) {
    error = reasonOf("cannot replace " + target, errno);
    return FileWrite::NotWritten;
  }
  return FileWrite::Done;
}

bool writeSavedFile(const std::string& path, const SavedFileMagic& magic, SavedFormat format,
                    std::span<const std::uint8_t> payload, std::string& error,
                    NonRegularTarget nonRegular) {
  return writeFileReplacing(path, savedFileBytes(magic, format, payload), error, nonRegular,
                            0600) == FileWrite::Done;
}

std::vector<std::uint8_t> savedFileBytes(const SavedFileMagic& magic, SavedFormat format,
                                         std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> bytes(magic, magic + sizeof magic);
  bytes.reserve(kHeaderSize + payload.size() + kChecksumSize);
  appendLittleEndian(bytes, versionField(format), 4);
  appendLittleEndian(bytes, payload.size(), 8);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  appendLittleEndian(bytes, crc32(bytes), 4);
  return bytes;
}

SavedFileCheck readSavedFile(const std::string& path, const SavedFileMagic& magic,
                             std::uint32_t version, std::uint64_t largestPayload,
                             std::vector<std::uint8_t>& payload, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = reasonOf("cannot open " + path, errno);
    return SavedFileCheck::CannotOpen;
  }
  const SavedFileCheck check =
      readSavedStream(file, path, magic, version, largestPayload, payload, error);
  std::fclose(file);
  return check;
}

SavedFileCheck readSavedStream(std::FILE* file, const std::string& path,
                               const SavedFileMagic& magic, std::uint32_t version,
                               std::uint64_t largestPayload, std::vector<std::uint8_t>& payload,
                               std::string& error) {
  // The header first: what follows is read only as far as it says, and only when that is no
  // more than a file of this kind can hold.
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> rest;
  readUpTo(file, kHeaderSize, bytes);
  std::uint64_t payloadSize = 0;
  SavedFormat fileFormat{0};
  bool laterFieldsAllowed = false;
  std::uint32_t checksum = 0;  // of the header and the rest but its last kChecksumSize bytes
  SavedFileCheck check = SavedFileCheck::Ok;
  if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
    error = path + " is not a file of this kind";
    check = SavedFileCheck::NotOurs;
  } else if (bytes.size() < kHeaderSize) {
    error = path + " is damaged (cut short)";
    check = SavedFileCheck::Damaged;
  } else if (fileFormat =
                 formatOf(static_cast<std::uint32_t>(getLittleEndian(bytes.data() + 8, 4)));
             fileFormat.oldestReader > version) {
    error = path + " needs format version " + std::to_string(fileFormat.oldestReader) +
            " or later to be read; this program reads version " + std::to_string(version);
    check = SavedFileCheck::OtherVersion;
  } else if (payloadSize = getLittleEndian(bytes.data() + 12, 8); payloadSize > largestPayload) {
    error = path + " is damaged (its header gives a size larger than a file of this kind holds)";
    check = SavedFileCheck::Damaged;
  } else {
    // One byte past the end, so that a longer file shows; a later format's fields may follow
    // the payload. The rest goes into a vector of its own, which becomes the payload without a
    // copy.
    laterFieldsAllowed = fileFormat.version > version;
    const std::size_t wanted = static_cast<std::size_t>(payloadSize) + kChecksumSize + 1 +
                               (laterFieldsAllowed ? kLargestLaterFields : 0);
    rest.reserve(wanted);
    checksum = crc32(bytes);
    readUpTo(file, wanted, rest, &checksum);
  }
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  if (failed) {
    error = reasonOf("cannot read " + path, readError);
    return SavedFileCheck::CannotOpen;
  }
  if (check != SavedFileCheck::Ok) return check;
  const std::uint64_t least = payloadSize + kChecksumSize;
  const bool sizeFits = laterFieldsAllowed
                            ? rest.size() >= least && rest.size() <= least + kLargestLaterFields
                            : rest.size() == least;
  if (!sizeFits) {
    error = path + " is damaged (its size does not match its header)";
    return SavedFileCheck::Damaged;
  }
  const std::size_t checked = rest.size() - kChecksumSize;
  const auto stored = static_cast<std::uint32_t>(getLittleEndian(rest.data() + checked, 4));
  if (checksum != stored) {
    error = path + " is damaged (wrong checksum)";
    return SavedFileCheck::Damaged;
  }
  rest.resize(static_cast<std::size_t>(payloadSize));
  payload.swap(rest);
  return SavedFileCheck::Ok;
}
