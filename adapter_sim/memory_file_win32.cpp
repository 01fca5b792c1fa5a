// The memory file on Windows: ReadFile/WriteFile at an offset on an unbuffered-by-us handle,
// LockFileEx between processes, and MoveFileEx without replacing to give a new file its name.
#include <windows.h>

#include <chrono>
#include <utility>
#include <vector>

#include "adapter_sim/memory_file.h"
#include "common/pending_file.h"

namespace {

// Keeps a memory file behind one Windows handle, stored as an integer in which -1, the value of
// INVALID_HANDLE_VALUE, means closed. Reads and writes carry their own offset in an OVERLAPPED and
// loop until the whole range is done. A new file is filled and flushed under a temporary name
// before it gets its real one. lock polls for a one-byte range and unlock releases that same
// range, with locked_ recording whether it is held. Failure texts come from GetLastError, so they
// are built before any clean-up call.
constexpr DWORD kLockRetryMilliseconds = 10;
// The lock covers one byte far past the data: Windows locks keep other processes from reading
// a locked range, and a reader such as a test or a person looking at the file must not be.
constexpr DWORD kLockOffsetHigh = 1;

HANDLE toHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED position = {};
  // The offset travels as two 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

std::string failure(const std::string& what) {
  return what + ": Windows error " + std::to_string(GetLastError());
}

bool writeWhole(HANDLE file, const std::uint8_t* data, std::size_t length, std::uint64_t offset) {
  while (length > 0) {
    // Pieces of at most 1 MiB keep the length within a DWORD; a 2 MiB image goes out in two.
    const DWORD piece = length > 0x100000 ? 0x100000 : static_cast<DWORD>(length);
    OVERLAPPED position = at(offset);
    DWORD written = 0;
    if (!WriteFile(file, data, piece, &written, &position) || written == 0) return false;
    data += written;
    length -= written;
    offset += written;
  }
  return true;
}

}  // namespace

bool MemoryFile::createZeroFilled(const char* path, std::size_t size, std::string& error) {
  // Windows has no file without a name: what a killed process left under one of ours goes first.
  removeStaleTemporaries(path);
  const std::string temporary = temporaryNameFor(path);
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = failure("cannot create it");
    return false;
  }
  const std::vector<std::uint8_t> zeros(size, 0);
  // The flush comes before the rename, so that the final name is not given to data still waiting
  // in the system's cache.
  bool written = writeWhole(file, zeros.data(), zeros.size(), 0) && FlushFileBuffers(file);
  if (!written) error = failure("cannot fill it with " + std::to_string(size) + " zero bytes");
  // The handle was opened with no sharing, so it has to be closed before the file can be renamed.
  CloseHandle(file);
  // Without the replace flag an existing target makes the move fail; that case keeps the other
  // file and leaves written true.
  if (written && !MoveFileExA(temporary.c_str(), path, MOVEFILE_WRITE_THROUGH) &&
      GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) {
    written = false;
    error = failure("cannot give the new file its name");
  }
  // Removes the temporary file after a failed fill or move; after a successful move the name is
  // already gone.
  DeleteFileA(temporary.c_str());
  return written;
}

bool MemoryFile::open(const char* path, std::string& error) {
  close();
  // Full sharing lets other processes open the file too, and lets it be renamed or deleted while
  // held, which isNamedBy then detects.
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = failure("cannot open it for reading and writing");
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool MemoryFile::isOpen() const {
  return handle_ != -1;
}

std::int64_t MemoryFile::size() const {
  LARGE_INTEGER size = {};
  if (handle_ == -1 || !GetFileSizeEx(toHandle(handle_), &size)) return -1;
  return size.QuadPart;
}

bool MemoryFile::isNamedBy(const char* path) const {
  if (handle_ == -1) return false;
  // Access 0 asks for attributes only, which is enough to identify the file.
  HANDLE named = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION heldInfo = {};
  BY_HANDLE_FILE_INFORMATION namedInfo = {};
  // Volume serial number and both halves of the file index must match. Both handles stay open
  // during the comparison, so neither index can pass to a new file meanwhile.
  const bool same = GetFileInformationByHandle(toHandle(handle_), &heldInfo) &&
                    GetFileInformationByHandle(named, &namedInfo) &&
                    heldInfo.dwVolumeSerialNumber == namedInfo.dwVolumeSerialNumber &&
                    heldInfo.nFileIndexHigh == namedInfo.nFileIndexHigh &&
                    heldInfo.nFileIndexLow == namedInfo.nFileIndexLow;
  CloseHandle(named);
  return same;
}

bool MemoryFile::readAt(std::uint64_t offset, std::uint8_t* data, std::size_t length) {
  if (handle_ == -1) return false;
  while (length > 0) {
    const DWORD piece = length > 0x100000 ? 0x100000 : static_cast<DWORD>(length);
    OVERLAPPED position = at(offset);
    DWORD got = 0;
    // A successful read of 0 bytes is the end of the file, so a range that reaches past it fails.
    if (!ReadFile(toHandle(handle_), data, piece, &got, &position) || got == 0) return false;
    data += got;
    length -= got;
    offset += got;
  }
  return true;
}

bool MemoryFile::writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t length) {
  return handle_ != -1 && writeWhole(toHandle(handle_), data, length, offset);
}

bool MemoryFile::lock(std::uint32_t waitMilliseconds) {
  if (handle_ == -1) return false;
  // Locks do not nest: one unlock undoes any number of lock calls.
  if (locked_) return true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (;;) {
    OVERLAPPED position = {};
    position.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(toHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &position)) {
      locked_ = true;
      return true;
    }
    // Any failed attempt is retried until the deadline, and a wait of 0 still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(kLockRetryMilliseconds);
  }
}

void MemoryFile::unlock() {
  if (!locked_) return;
  OVERLAPPED position = {};
  // The range must equal the one lock took, or Windows does not release it.
  position.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(toHandle(handle_), 0, 1, 0, &position);
  locked_ = false;
}

void MemoryFile::close() {
  if (handle_ == -1) return;
  unlock();
  CloseHandle(toHandle(handle_));
  handle_ = -1;
}
