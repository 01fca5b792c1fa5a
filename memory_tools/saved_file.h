// Files of our own that must survive faults: code-finder sessions and memory backups. A file is
// written whole to a new file beside its name and renamed over it, so an interrupted or failed
// write leaves the previous file as it was; its contents carry a magic, a version and a checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
// The same from a stream that is already open (standard input); `name` is what the messages
// call it. The stream is left open.
bool readWholeStream(std::FILE* stream, const std::string& name, std::size_t limit,
                     std::vector<std::uint8_t>& bytes, std::string& error);

// What becomes of a target that exists and is not a regular file (a device, a FIFO, a socket):
// it takes the bytes as a stream, or it is refused, for a file that is read back and replaced.
enum class NonRegularTarget { WriteAsStream, Refuse };

enum class FileWrite {
  Done,
  NotCreated,  // no new file could be made, or the target was refused
  NotWritten,  // the bytes did not all reach the disk, or the rename failed
};

// Writes `bytes` to a new file in the folder of the file `path` names (its symbolic links
// followed: the link stays a link), flushes it to the disk and renames it over that file, which
// keeps its permission bits; then syncs the folder. A target that is not a regular file is
// never replaced: see NonRegularTarget. Anything but Done comes with a reason in `error`; the
// target is then untouched (a stream aside) and the new file removed. A file made anew gets
// `newFileMode` less the umask.
FileWrite writeFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes,
                             std::string& error, NonRegularTarget nonRegular,
                             unsigned newFileMode = 0666);

// The 8 bytes that open a file of ours and say which kind it is.
using SavedFileMagic = char[8];

// A file's format: the version it is written in, and the oldest version of the reader that can
// still read it (a later format that only adds fields after the payload keeps the oldest
// reader of the payload). Both 1 to 65535, oldestReader <= version.
struct SavedFormat {
  // A format that readers of its own version on read.
  constexpr SavedFormat(std::uint32_t versionItself)  // NOLINT: a version is a format
      : version(versionItself), oldestReader(versionItself) {}
  constexpr SavedFormat(std::uint32_t writtenIn, std::uint32_t readFrom)
      : version(writtenIn), oldestReader(readFrom) {}

  std::uint32_t version;
  std::uint32_t oldestReader;
};

// Layout: magic (8 bytes), version field (32-bit: the version in the low 16 bits, the oldest
// reader in the high 16, 0 there when it is the version itself), payload size (64-bit),
// payload, the fields a later format adds (none from this writer), CRC-32 of all the bytes
// before it (32-bit); numbers little-endian. Written as writeFileReplacing writes, a new file
// for this user alone (0600): these files hold console memory. False, with the reason in
// `error`, when that fails.
bool writeSavedFile(const std::string& path, const SavedFileMagic& magic, SavedFormat format,
                    std::span<const std::uint8_t> payload, std::string& error,
                    NonRegularTarget nonRegular);
// The bytes writeSavedFile writes, for a stream that takes them (standard output).
std::vector<std::uint8_t> savedFileBytes(const SavedFileMagic& magic, SavedFormat format,
                                         std::span<const std::uint8_t> payload);

enum class SavedFileCheck {
  Ok,
  CannotOpen,    // missing or unreadable; `error` says why
  NotOurs,       // another magic: some other kind of file
  OtherVersion,  // our kind, but only a later version of the format reads it
  Damaged,       // too short, a size that does not match, or a wrong checksum
};

// Reads a file written by writeSavedFile with this magic by a reader of format `version`: any
// file whose oldest reader is `version` or earlier, a later format's own fields after the
// payload (at most 1 MiB of them) passed over. `payload` is filled only when the result is Ok.
// `error` always gets a sentence for the user when it is not. The header is read first, and nothing
// more of a file that is not ours or whose header gives a payload larger than `largestPayload`
// (what the format can hold); a file that is longer than its header says is read one byte past that
// size, never to its end.
SavedFileCheck readSavedFile(const std::string& path, const SavedFileMagic& magic,
                             std::uint32_t version, std::uint64_t largestPayload,
                             std::vector<std::uint8_t>& payload, std::string& error);
// The same from a stream that is already open (standard input), which is left open; `name` is
// what the messages call it.
SavedFileCheck readSavedStream(std::FILE* stream, const std::string& name,
                               const SavedFileMagic& magic, std::uint32_t version,
                               std::uint64_t largestPayload, std::vector<std::uint8_t>& payload,
                               std::string& error);
