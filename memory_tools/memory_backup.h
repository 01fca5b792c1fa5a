// Memory backups: the blocks a CODE SET read, as they were read before its codes ran, kept in
// a file of our own so that they can be written back.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/app_state.h"
#include "memory_tools/saved_file.h"

struct BackedUpBlock {
  std::uint32_t block;  // 0 to 8191: console address 0x80000000 + block * 256
  std::array<std::uint8_t, kBlockSize> bytes;
};
using MemoryBackup = std::vector<BackedUpBlock>;  // in ascending block order, no block twice

// Writes every marked block of appState.memoryImage to `path` (a new file renamed over it; a
// device or a FIFO takes it as a stream). False, with a reason, when the file cannot be
// written; `path` is then as it was.
bool writeBackupOfMarkedBlocks(const std::string& path, std::string& error);

// Reads a backup file. Anything but Ok comes with a sentence in `error`; a file that carries
// our envelope but not a list of whole blocks in ascending order counts as Damaged.
SavedFileCheck readBackupFile(const std::string& path, MemoryBackup& backup, std::string& error);
// The same from a stream that is already open (standard input); `name` is what the messages
// call it.
SavedFileCheck readBackupStream(std::FILE* stream, const std::string& name, MemoryBackup& backup,
                                std::string& error);
// The bytes writeBackupOfMarkedBlocks writes, for a stream that takes them (standard output).
std::vector<std::uint8_t> backupBytesOfMarkedBlocks();

// Puts the backup's blocks into appState.memoryImage and marks exactly those blocks.
void loadBackupIntoImage(const MemoryBackup& backup);
