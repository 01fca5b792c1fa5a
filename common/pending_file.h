// A new file that gets its final name only once it is whole. On Linux it is made without a name
// (O_TMPFILE), so a process killed while writing leaves nothing behind; elsewhere it has a name
// of ours beside the target, "<target>.<process id>.new", and such names whose process is gone
// are removed by the next process that writes beside the same target.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class PendingFile {
 public:
  PendingFile() = default;
  // Removes the new file when it was not given its name.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Makes the new file in the folder of `target` with the permission bits `mode` (before the
  // umask; ignored on Windows). False, with errno set, when it cannot be made.
  bool open(const std::string& target, unsigned mode);
  // Sets the permission bits exactly, the umask aside (nothing on Windows). False with errno.
  bool setMode(unsigned mode);
  // The whole of `bytes` after what was written before; false with errno (ENOSPC for a write
  // that took nothing).
  bool write(std::span<const std::uint8_t> bytes);
  // Flushes the file to the disk and gives it the name `target`, replacing a file of that name
  // when `replace`, else failing with EEXIST when one exists; then syncs the folder so that
  // the new name is on the disk too. False with errno.
  bool place(bool replace);

 private:
  void discard();

  std::string target_;
  std::string temporaryName_;  // empty while the file has no name
  int fd_ = -1;
};

// Removes the files "<target>.<process id>.new" beside `target` whose process is no longer
// running and that belong to this user: what a killed writer left.
void removeStaleTemporaries(const std::string& target);

// The name of this process's temporary file beside `target`.
std::string temporaryNameFor(const std::string& target);
