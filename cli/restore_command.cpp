// restore BACKUP: the blocks of a backup written back to console memory and read back. The
// backup is checked whole before the first block goes out.
#include <string>

#include "cli/adapter_session.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "cli/standard_streams.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "console_access/memory_access.h"
#include "memory_tools/memory_backup.h"

namespace {

// Writes the blocks of a backup file to console memory and has them verified in one held run.
// readBackupInput must accept the file before the console is used at all, so a rejected backup
// changes nothing there. readRestore records the path as an input and binds it, and the final
// status is the one reportOutcome gives.
int runRestore(const char* path, CommandContext& context) {
  MemoryBackup backup;
  std::string error;
  const SavedFileCheck check = readBackupInput(path, backup, error);
  if (check != SavedFileCheck::Ok) {
    message("restore: %s; the console is left as it is", error.c_str());
    // A file that cannot be opened counts as missing input; every other rejection is put down to
    // its data.
    return check == SavedFileCheck::CannotOpen ? kExitNoInput : kExitDataError;
  }
  // With no blocks there is nothing to send, so the command succeeds without starting a run on the
  // console.
  if (backup.empty()) {
    if (context.options.verbose()) message("restore: %s holds no blocks", inputName(path).c_str());
    return kExitOk;
  }

  ProgressLine progress;
  const ConsoleOutcome outcome = context.session->console.runHeld(
      progress, [&](HeldRun& run) { return writeBackupVerified(run, backup); });
  const int status = reportOutcome("restore", outcome);
  if (status == kExitOk && context.options.verbose()) {
    const auto blocks = static_cast<std::uint32_t>(backup.size());
    message("restore: %u block%s written back and verified", static_cast<unsigned>(blocks),
            plural(blocks));
  }
  return status;
}

bool readRestore(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("restore", arguments, 1, "missing BACKUP", error)) return false;
  const char* path = arguments.operands[0];
  reading.inputs.push_back({"the backup", path});
  // Only the pointer is kept, so the argument string has to last until the command runs.
  reading.run = [path](CommandContext& context) { return runRestore(path, context); };
  return true;
}

}  // namespace

extern const CliCommand kRestoreCommand = {
    .name = "restore",
    .operands = "BACKUP",
    .summary = "write a backup's blocks back and read them back",
    .options = {},
    .usesAdapter = true,
    .read = readRestore,
};
