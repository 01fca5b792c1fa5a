// The shape of a zekucode-cli command. Each command lives in its own file cli/<name>_command.cpp
// with its options, its --help lines, the reading of its arguments and its run, and is one row
// of the table in cli/command_table.cpp.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cli/argument_reader.h"

struct AdapterSession;

// The options before the command.
struct GlobalOptions {
  // The port text as the port field would hold it; read with readNumberText base 16. A port
  // given by its device (Linux: --port /dev/parportN) is already its address here.
  std::string portText = "378";
  bool portGiven = false;
  const char* simMemoryFile = nullptr;  // --sim: the virtual adapter instead of a port
  const char* simFault = nullptr;
  const char* simGame = nullptr;  // --sim-game, else ZEKUCODE_SIM_GAME with --sim
  bool wholeBlocks = false;       // --whole-blocks: every tool in 256-byte block commands
  const char* traceFile = nullptr;
  int verbosity = 0;   // one per -v, before or after the command
  bool quiet = false;  // -q: no progress line, no notes

  bool verbose() const { return verbosity > 0; }
};

// What a command runs with.
struct CommandContext {
  const GlobalOptions& options;
  AdapterSession* session;  // the adapter, for a command that uses one; nullptr otherwise
};

// The run of a command, with what was read of its arguments bound into it. Returns the exit
// status.
using CommandRun = std::function<int(CommandContext& context)>;

// A file the run will write or read, named for the messages ("dump's output").
struct OutputFile {
  const char* what;
  const char* path;
};
using InputFile = OutputFile;

// What a command's read hands back.
struct CommandReading {
  CommandRun run;
  // The files the run will write other than stdout; none of them may name an input, the --sim
  // memory file or another output.
  std::vector<OutputFile> outputs;
  // The files the run reads (not standard input) after one of its outputs, or the trace, may
  // have been opened. A file read whole before anything is written (convert's) is none of them.
  std::vector<InputFile> inputs;
  // False when this run of a command that uses the adapter has no need of it (search list).
  bool usesAdapter = true;
  // The run writes its data to standard output (an OUT of "-"), where a trace of "-" would
  // mix with it.
  bool writesStandardOutput = false;

  // Declares a file the run writes, named for the messages ("dump's output"): "-" is
  // standard output, anything else joins outputs.
  void addOutput(const char* what, const char* path);
};

// Words an operand of a command may be, for the shell's completion: the operand after the
// operands `after` (joined by blanks; "" for the first operand) is one of `words`.
struct OperandWords {
  std::string after;
  std::vector<std::string> words;
};

struct CliCommand {
  const char* name;
  // After the name in the usage: "FILE [--every SECONDS]"; "" for none.
  const char* operands;
  // What it does, for the command list of --help and the first line of its own --help. More
  // lines may follow after '\n'.
  const char* summary;
  // The command's own options (-v and --help are every command's and are not listed here).
  std::span<const OptionSpec> options;
  // Whether run gets an adapter session (--port, --sim, --trace apply).
  bool usesAdapter;
  // Reads what readArguments found after the command's name (-v and --help taken out). False,
  // with a message that begins with the command's name, for arguments that do not follow its
  // usage.
  bool (*read)(const ReadArguments& arguments, CommandReading& reading, std::string& error);
  // The operands that are words of a fixed set (search new|next|...); nullptr when there are
  // none. Any other operand completes to file names.
  std::vector<OperandWords> (*operandWords)() = nullptr;
};

// Every command, in the order --help lists them.
std::span<const CliCommand* const> cliCommands();
// The command of that name, or nullptr.
const CliCommand* findCliCommand(const char* name);
