// Input and output of import and export.
#include "cli/cheat_list_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "cli/cli_messages.h"
#include "cli/standard_streams.h"
#include "memory_tools/saved_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int readCheatListInput(const char* command, const char* path, std::string& bytes) {
  if (std::strcmp(path, "-") != 0) {
    std::vector<std::uint8_t> read;
    std::string error;
    if (!readWholeFile(path, std::numeric_limits<std::size_t>::max(), read, error)) {
      message("%s: %s", command, error.c_str());
      return kExitNoInput;
    }
    bytes.assign(read.begin(), read.end());
    return kExitOk;
  }
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  char chunk[65536];
  std::size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes.append(chunk, count);
  if (std::ferror(stdin) != 0) {
    message("%s: cannot read standard input: %s", command, std::strerror(errno));
    return kExitNoInput;
  }
  return kExitOk;
}

int writeCheatListOutput(const char* command, const char* path, const std::string& bytes) {
  if (std::strcmp(path, "-") != 0) {
    std::string error;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (writeFileReplacing(path, std::span(data, bytes.size()), error,
                           NonRegularTarget::WriteAsStream) != FileWrite::Done) {
      message("%s: %s", command, error.c_str());
      return kExitCannotCreate;
    }
    return kExitOk;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (!written) {
    message("%s: cannot write to stdout: %s", command, std::strerror(errno));
    return kExitIoError;
  }
  const std::string what = std::string(command) + "'s output";
  return flushStandardOutput(what.c_str()) ? kExitOk : kExitIoError;
}
