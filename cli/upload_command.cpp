// upload ADDRESS FILE: a file's bytes into console memory from ADDRESS on, read back after.
// Only the file's bytes are written; nothing around them is read or written.
#include <string>
#include <vector>

#include "cli/adapter_session.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "cli/standard_streams.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "console_access/memory_access.h"
#include "memory_tools/console_values.h"
#include "memory_tools/saved_file.h"

namespace {

// Checks the command line first and leaves the real work to a closure that runs once there is a
// session. That run loads the whole file into memory and refuses an empty or too long one before a
// conversation with the console begins. The bytes then go out through writeRangeVerified in one
// held run, and the outcome of that run becomes the exit status.
struct UploadArguments {
  std::uint32_t address = 0;
  const char* file = nullptr;
};

int runUpload(const UploadArguments& upload, CommandContext& context) {
  // Both subtractions are unsigned and would wrap for an address outside memory, so they rely on
  // readConsoleAddress having accepted it. For 801FFF00 the offset is 1FFF00, which leaves room
  // for 100 (hex) bytes.
  const std::uint32_t offset = upload.address - kConsoleMemoryBase;
  const std::size_t room = kMemoryImageSize - offset;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!readInputFile(upload.file, kMemoryImageSize, bytes, error)) {
    message("upload: %s", error.c_str());
    return kExitNoInput;
  }
  if (bytes.empty()) {
    message("upload: %s is empty; there is nothing to upload", inputName(upload.file).c_str());
    return kExitDataError;
  }
  if (bytes.size() > room) {
    // Reading stops just past the size of memory, so a larger file is only known to be larger.
    const bool largerThanMemory = bytes.size() > kMemoryImageSize;
    message(
        "upload: %s holds %s%u bytes, but from %08X to the end of memory at 801FFFFF there "
        "are %u",
        inputName(upload.file).c_str(), largerThanMemory ? "more than " : "",
        static_cast<unsigned>(largerThanMemory ? kMemoryImageSize : bytes.size()),
        static_cast<unsigned>(upload.address), static_cast<unsigned>(room));
    return kExitDataError;
  }

  ProgressLine progress;
  // The check against room has already bounded the size by that of memory, so the cast to 32 bits
  // loses nothing.
  const auto length = static_cast<std::uint32_t>(bytes.size());
  const ConsoleOutcome outcome = context.session->console.runHeld(progress, [&](HeldRun& run) {
    return writeRangeVerified(run, {offset, length}, bytes);
  });
  const int status = reportOutcome("upload", outcome);
  if (status == kExitOk && context.options.verbose()) {
    message("upload: %X bytes from %08X written and verified", static_cast<unsigned>(length),
            static_cast<unsigned>(upload.address));
  }
  return status;
}

bool readUpload(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("upload", arguments, 2, "needs ADDRESS FILE", error)) return false;
  UploadArguments upload;
  if (!readConsoleAddress("upload: ADDRESS", arguments.operands[0], upload.address, error)) {
    return false;
  }
  upload.file = arguments.operands[1];
  reading.inputs.push_back({"the file to upload", upload.file});
  // The closure copies upload, but its file member is only a pointer to the operand's text, which
  // therefore has to outlive the run.
  reading.run = [upload](CommandContext& context) { return runUpload(upload, context); };
  return true;
}

}  // namespace

extern const CliCommand kUploadCommand = {
    .name = "upload",
    .operands = "ADDRESS FILE",
    .summary = "write FILE's bytes from ADDRESS on and read them back",
    .options = {},
    .usesAdapter = true,
    .read = readUpload,
};
