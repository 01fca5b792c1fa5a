// The command line of zekucode-cli: the options before the command, the command, and what the
// command read of the rest; and the --help texts made from the command table.
#pragma once

#include <span>
#include <string>

#include "cli/cli_command.h"

enum class CliAction { RunCommand, Help, Version, CommandHelp };

struct CommandLine {
  CliAction action = CliAction::Help;
  GlobalOptions options;
  const CliCommand* command = nullptr;  // RunCommand and CommandHelp
  CommandReading reading;               // RunCommand
};

// False, with a message that names the offending argument, for a command line that does not
// follow the usage text.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);

// The options before the command, and those every command takes besides its own (-v, -q,
// --help).
std::span<const OptionSpec> globalOptionSpecs();
std::span<const OptionSpec> everyCommandOptionSpecs();

// zekucode-cli --help.
std::string usageText();
// zekucode-cli COMMAND --help.
std::string commandHelpText(const CliCommand& command);
