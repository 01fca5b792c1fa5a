// Input and output of import and export, through the stream helpers every command's "-" goes
// through.
#include "cli/cheat_list_files.h"

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "cli/cli_messages.h"
#include "cli/standard_streams.h"
#include "memory_tools/saved_file.h"

// Moves a whole cheat list between a path or standard stream and a string of raw bytes, turning a
// failure into a message and an exit status.
int readCheatListInput(const char* command, const char* path, std::string& bytes) {
  std::vector<std::uint8_t> read;
  std::string error;
  // The largest size_t as limit means that no input is refused for its size.
  if (!readInputFile(path, std::numeric_limits<std::size_t>::max(), read, error)) {
    message("%s: %s", command, error.c_str());
    return kExitNoInput;
  }
  // Reached only after a full read, so a failure leaves the caller's string untouched.
  bytes.assign(read.begin(), read.end());
  return kExitOk;
}

int writeCheatListOutput(const char* command, const char* path, const std::string& bytes) {
  std::string error;
  // Only a view of the caller's string; nothing is copied.
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const FileWrite written =
      writeOutputFile(path, std::span(data, bytes.size()), error, NonRegularTarget::WriteAsStream);
  if (written != FileWrite::Done) {
    message("%s: %s", command, error.c_str());
    return isStandardStream(path) ? kExitIoError : kExitCannotCreate;
  }
  return kExitOk;
}
