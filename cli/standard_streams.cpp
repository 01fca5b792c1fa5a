// Closed standard descriptors on POSIX; on Windows the runtime keeps the standard descriptors
// to itself and the memory file is a handle of its own, so there is nothing to take.
#include "cli/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli_messages.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

void takeClosedStandardDescriptors() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one. Reading a closed stdin, or writing a closed
    // stdout or stderr, then fails with EBADF as it would have.
    const int taken = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (taken != fd && taken >= 0) close(taken);
  }
#endif
}

bool flushStandardOutput(const char* what) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  message("cannot write %s to stdout: %s", what, std::strerror(errno));
  return false;
}
