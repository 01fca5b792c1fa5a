// A search session held by one process from its load to its save, so that two steps on one
// session take turns and both land, one after the other.
#pragma once

#include <cstdint>
#include <string>

class SessionFileLock {
 public:
  enum class Hold {
    Held,
    Nothing,  // no such file, or not a regular file: there is no session of ours to hold
    Busy,     // another process held it through the whole wait
    Failed,   // `error` says why
  };

  SessionFileLock() = default;
  // Lets go of the session.
  ~SessionFileLock();
  SessionFileLock(const SessionFileLock&) = delete;
  SessionFileLock& operator=(const SessionFileLock&) = delete;

  // Holds the session file `path`, waiting up to waitMilliseconds for another process that
  // holds it. On POSIX the lock is the file's own (flock), taken again when a save of the
  // other process has put a new file under the name meanwhile; on Windows, where a file held
  // open cannot be replaced, a named mutex of the file's full path.
  Hold hold(const std::string& path, std::uint32_t waitMilliseconds, std::string& error);

 private:
  void release();

  std::intptr_t handle_ = -1;
};
