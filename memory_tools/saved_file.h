// Files of our own that must survive faults: code-finder sessions and memory backups. A file is
// written whole to a new file beside its name and renamed over it, so an interrupted or failed
// write leaves the previous file as it was; its contents carry a magic, a version and a checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// CRC-32 (the common reflected 0xEDB88320 polynomial). Pass the previous result as `crc` to go
// on over several pieces.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// Reads the whole file into `bytes`, but stops once more than `limit` bytes are in, so that a
// file that is too large is told without reading all of it. False, with a reason in `error`,
// when the file cannot be opened or read.
bool readWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error);

// Writes `bytes` to a new file in the folder of `path`, flushes it to the disk and renames it
// over `path`. False, with a reason in `error`, when any step fails; `path` is then untouched
// and the new file removed.
bool writeFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes,
                        std::string& error);

// The 8 bytes that open a file of ours and say which kind it is.
using SavedFileMagic = char[8];

// Layout: magic (8 bytes), version (32-bit), payload size (64-bit), payload, CRC-32 of all the
// bytes before it (32-bit); numbers little-endian.
bool writeSavedFile(const std::string& path, const SavedFileMagic& magic, std::uint32_t version,
                    std::span<const std::uint8_t> payload, std::string& error);

enum class SavedFileCheck {
  Ok,
  CannotOpen,    // missing or unreadable; `error` says why
  NotOurs,       // another magic: some other kind of file
  OtherVersion,  // our kind, written by another version of the format
  Damaged,       // too short, a size that does not match, or a wrong checksum
};

// Reads a file written by writeSavedFile with this magic and version; `payload` is filled only
// when the result is Ok. `error` always gets a sentence for the user when it is not.
SavedFileCheck readSavedFile(const std::string& path, const SavedFileMagic& magic,
                             std::uint32_t version, std::vector<std::uint8_t>& payload,
                             std::string& error);
