// The backup file's payload: for each block in ascending order, its console address (32 bits,
// little-endian) and its 256 bytes.
#include "memory_tools/memory_backup.h"

#include <cstdio>
#include <cstring>

#include "common/little_endian.h"

namespace {

constexpr SavedFileMagic kBackupMagic = {'Z', 'K', 'M', 'E', 'M', 'B', 'A', 'K'};
// A file whose oldest reading version is above this number is turned down as OtherVersion before
// its payload is read.
constexpr std::uint32_t kBackupVersion = 1;
constexpr std::size_t kAddressBytes = 4;
constexpr std::size_t kRecordBytes = kAddressBytes + kBlockSize;
// One record for every block: 8192 * 260 = 2129920 bytes. The readers refuse a header that gives a
// larger size before they read the payload.
constexpr std::uint64_t kLargestBackupPayload = kBlockCount * kRecordBytes;

void putAddress(std::vector<std::uint8_t>& out, std::uint32_t address) {
  appendLittleEndian(out, address, kAddressBytes);
}

std::uint32_t getAddress(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(getLittleEndian(in, kAddressBytes));
}

std::string hexAddress(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(address));
  return text;
}

// Fills `backup` only when every record holds up; on failure it is left as it was and `reason`
// gets the rest of a sentence. An empty payload passes and gives an empty backup.
bool parsePayload(const std::vector<std::uint8_t>& payload, MemoryBackup& backup,
                  std::string& reason) {
  if (payload.size() % kRecordBytes != 0) {
    reason = "its contents are not a list of whole 256-byte blocks";
    return false;
  }
  const std::size_t count = payload.size() / kRecordBytes;
  if (count > kBlockCount) {
    reason = "it holds more blocks than console memory has";
    return false;
  }
  MemoryBackup blocks;
  blocks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* record = payload.data() + i * kRecordBytes;
    const std::uint32_t address = getAddress(record);
    // Unsigned, so an address below the base wraps to a large offset instead of going negative.
    // For 0x80000300 the offset is 0x300 and the index 3; 0x80000310 is refused because it lies
    // inside a block.
    const std::uint32_t offset = address - kConsoleMemoryBase;
    if (address < kConsoleMemoryBase || offset >= kMemoryImageSize || offset % kBlockSize != 0) {
      reason = "block " + std::to_string(i + 1) + " has the address " + hexAddress(address) +
               ", which is not the start of a block of console memory";
      return false;
    }
    const std::uint32_t index = offset / static_cast<std::uint32_t>(kBlockSize);
    // Strictly ascending, so one comparison with the last block catches both a repeat and a step
    // back. The first record has nothing before it to compare with.
    if (!blocks.empty() && index <= blocks.back().block) {
      reason = "block " + std::to_string(i + 1) + " at " + hexAddress(address) +
               " is out of order or repeated";
      return false;
    }
    // Its bytes copied straight into its place in the list.
    BackedUpBlock& block = blocks.emplace_back();
    block.block = index;
    std::memcpy(block.bytes.data(), record + kAddressBytes, kBlockSize);
  }
  backup.swap(blocks);
  return true;
}

// Counts the marked blocks first so that the payload is allocated once: three marked blocks take
// 780 bytes. Walking the map upwards gives the ascending order that parsePayload insists on.
std::vector<std::uint8_t> payloadOfMarkedBlocks() {
  std::vector<std::uint8_t> payload;
  std::size_t marked = 0;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] != 0) ++marked;
  }
  payload.reserve(marked * kRecordBytes);
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] == 0) continue;
    putAddress(payload, static_cast<std::uint32_t>(kConsoleMemoryBase + block * kBlockSize));
    // The bytes are those in the image at the time of the call, so a backup of memory as it was
    // read has to be made before the image is changed.
    const std::uint8_t* bytes = appState.memoryImage + block * kBlockSize;
    payload.insert(payload.end(), bytes, bytes + kBlockSize);
  }
  return payload;
}

// The backup in a payload that readSavedFile or readSavedStream gave with `check`.
SavedFileCheck backupFromPayload(SavedFileCheck check, const std::vector<std::uint8_t>& payload,
                                 const std::string& name, MemoryBackup& backup,
                                 std::string& error) {
  // The reader has already put its message in `error`, and `backup` stays untouched.
  if (check != SavedFileCheck::Ok) return check;
  std::string reason;
  if (!parsePayload(payload, backup, reason)) {
    error = name + " is damaged (" + reason + ")";
    return SavedFileCheck::Damaged;
  }
  return SavedFileCheck::Ok;
}

}  // namespace

bool writeBackupOfMarkedBlocks(const std::string& path, std::string& error) {
  return writeSavedFile(path, kBackupMagic, kBackupVersion, payloadOfMarkedBlocks(), error,
                        NonRegularTarget::WriteAsStream);
}

std::vector<std::uint8_t> backupBytesOfMarkedBlocks() {
  return savedFileBytes(kBackupMagic, kBackupVersion, payloadOfMarkedBlocks());
}

SavedFileCheck readBackupFile(const std::string& path, MemoryBackup& backup, std::string& error) {
  std::vector<std::uint8_t> payload;
  const SavedFileCheck check =
      readSavedFile(path, kBackupMagic, kBackupVersion, kLargestBackupPayload, payload, error);
  return backupFromPayload(check, payload, path, backup, error);
}

SavedFileCheck readBackupStream(std::FILE* stream, const std::string& name, MemoryBackup& backup,
                                std::string& error) {
  std::vector<std::uint8_t> payload;
  // The stream is left open; closing it is up to the caller.
  const SavedFileCheck check = readSavedStream(stream, name, kBackupMagic, kBackupVersion,
                                               kLargestBackupPayload, payload, error);
  return backupFromPayload(check, payload, name, backup, error);
}

// The old marks go first, so that none outside the backup remains. Blocks the backup lacks keep
// their bytes in the image but are unmarked. Block numbers are not checked here and must be below
// kBlockCount, as parsePayload ensures.
void loadBackupIntoImage(const MemoryBackup& backup) {
  clearDirtyBlockMap();
  for (const BackedUpBlock& block : backup) {
    std::memcpy(appState.memoryImage + block.block * kBlockSize, block.bytes.data(), kBlockSize);
    appState.dirtyBlockMap[block.block] = 1;
  }
}
