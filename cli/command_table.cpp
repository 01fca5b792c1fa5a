// The commands of zekucode-cli. A new command: its file cli/<name>_command.cpp defining
// `extern const CliCommand k<Name>Command`, one declaration and one row here, and one line in
// cli/CMakeLists.txt.
#include <cstring>

#include "cli/cli_command.h"
#include "cli/standard_streams.h"

// Lists the program's commands in one table and looks them up by name. The commands are defined in
// their own files, and the extern here is needed because a const at namespace scope is otherwise
// private to its file. The file also sorts a command's outputs into named files and standard
// output.
extern const CliCommand kParseCommand;
extern const CliCommand kSetCommand;
extern const CliCommand kCheckCommand;
extern const CliCommand kDumpCommand;
extern const CliCommand kPortsCommand;
extern const CliCommand kPeekCommand;
extern const CliCommand kPokeCommand;
extern const CliCommand kUploadCommand;
extern const CliCommand kWatchCommand;
extern const CliCommand kRestoreCommand;
extern const CliCommand kLintCommand;
extern const CliCommand kConvertCommand;
extern const CliCommand kSearchCommand;
extern const CliCommand kImportCommand;
extern const CliCommand kExportCommand;
extern const CliCommand kWebCommand;
extern const CliCommand kDisasmCommand;
extern const CliCommand kXrefCommand;
extern const CliCommand kPatchCommand;

namespace {

// Holds addresses, not copies, so the table does not depend on which file's objects are set up
// first.
const CliCommand* const kCommands[] = {
    &kParseCommand, &kSetCommand,     &kCheckCommand,  &kDumpCommand,   &kPortsCommand,
    &kPeekCommand,  &kPokeCommand,    &kUploadCommand, &kWatchCommand,  &kRestoreCommand,
    &kLintCommand,  &kConvertCommand, &kSearchCommand, &kImportCommand, &kExportCommand,
    &kWebCommand,   &kDisasmCommand,  &kXrefCommand,   &kPatchCommand,
};

}  // namespace

std::span<const CliCommand* const> cliCommands() {
  return kCommands;
}

// The match is exact, including case, and name must not be null; an unknown name gives nullptr.
const CliCommand* findCliCommand(const char* name) {
  for (const CliCommand* command : kCommands) {
    if (std::strcmp(command->name, name) == 0) return command;
  }
  return nullptr;
}

void CommandReading::addOutput(const char* what, const char* path) {
  // Standard output is no file to list, so it only raises a flag, which stays set when further
  // outputs are added.
  if (isStandardStream(path)) {
    writesStandardOutput = true;
  } else {
    outputs.push_back({what, path});
  }
}
