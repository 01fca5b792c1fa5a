// Reads the command line: the options before the command, then the command's own arguments
// with the command's options; both through readArguments (getopt_long).
#include "cli/cli_options.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "adapter_sim/sim_game.h"
#include "adapter_sim/virtual_adapter.h"
#include "common/app_state.h"
#include "common/default_port.h"
#include "common/number_text.h"
#include "console_access/port_text.h"

namespace {

// Each id ties a row of kGlobalOptions to its case in readGlobalOptions. A new option needs all
// three, and its lines in the usage text, which is written by hand; without a case it would be
// accepted and then do nothing.
enum GlobalOptionId {
  kPort,
  kSim,
  kSimFault,
  kSimGame,
  kWholeBlocks,
  kTrace,
  kVerbose,
  kQuiet,
  kHelp,
  kVersion
};

// The last field, the description, is nullptr throughout because --help takes its text for these
// options from kUsageTail and not from this table. -v and -q have no long name, so code that
// compares long names has to test for nullptr first.
const OptionSpec kGlobalOptions[] = {
    {"port", '\0', "HEX", kPort, nullptr},
    {"sim", '\0', "RAMFILE", kSim, nullptr},
    {"sim-fault", '\0', "NAME", kSimFault, nullptr},
    {"sim-game", '\0', "GAME", kSimGame, nullptr},
    {"whole-blocks", '\0', nullptr, kWholeBlocks, nullptr},
    {"trace", '\0', "FILE", kTrace, nullptr},
    {nullptr, 'v', nullptr, kVerbose, nullptr},
    {nullptr, 'q', nullptr, kQuiet, nullptr},
    {"help", 'h', nullptr, kHelp, nullptr},
    {"version", '\0', nullptr, kVersion, nullptr},
};

// Every command takes these beside its own; their ids lie below any a command uses.
constexpr int kCommandVerbose = -1;
constexpr int kCommandHelp = -2;
constexpr int kCommandQuiet = -3;
// readCommand and commandHelpText both append these rows to a command's own. readCommand then
// takes these ids out before the command sees its options, so a command that used -1, -2 or -3 for
// an option of its own would never receive it.
const OptionSpec kEveryCommandsOptions[] = {
    {nullptr, 'v', nullptr, kCommandVerbose,
     "counts and summaries on stderr (here or before the command)"},
    {nullptr, 'q', nullptr, kCommandQuiet, "no progress line and no notes (here or before)"},
    {"help", 'h', nullptr, kCommandHelp, "this text"},
};

const char* const kUsageHead =
    "usage: zekucode-cli [--port HEX | --sim RAMFILE [--sim-fault NAME] [--sim-game GAME]]\n"
    "                    [--whole-blocks] [--trace FILE] [-v] [-q] COMMAND\n"
    "\n"
    "commands:\n";

const char* const kUsageTail =
    "  --help, --version\n"
    "  COMMAND --help shows the command's own usage. A FILE (or BACKUP) of - is standard\n"
    "  input, an OUT (or BACKUP, trace FILE) of - standard output.\n"
    "\n"
    "options:\n"
    "  --port HEX       printer port address, read as the port field reads it (default 378);\n"
    "                   on Linux also a port's device, /dev/parportN (see ports)\n"
    "  --sim RAMFILE    use the virtual adapter; RAMFILE is its 2 MiB console memory,\n"
    "                   created zero-filled when missing, shared run by run with other\n"
    "                   processes on the same file\n";

// The fault names come from their table, so this list is never behind it.
const char* const kFaultLead = "  --sim-fault NAME make the virtual adapter misbehave: ";
// The column where the option texts of kUsageTail start: "  --sim RAMFILE" is 15 characters and 4
// blanks follow. It has to change together with the spacing in those literals.
constexpr std::size_t kOptionTextColumn = 19;
constexpr std::size_t kUsageWidth = 84;

// Starts with a blank and no line break because it carries on the line on which the fault list
// ends.
const char* const kUsageTailAfterFaults =
    " (the N-th block write acknowledged, not stored)\n"
    "  --sim-game GAME  let the virtual console change its own memory between conversations,\n"
    "                   as a running game does: counter:ADDRESS (a 32-bit counter, one up at\n"
    "                   each), lives:ADDRESS[:N] (a byte, one down at every N-th), several\n"
    "                   joined by commas\n"
    "  --whole-blocks   every tool moves whole 256-byte blocks, one to a conversation, for an\n"
    "                   adapter that answers other lengths badly (writes then read the blocks\n"
    "                   they cover in part first)\n"
    "  --trace FILE     write every port register access to FILE (R|W PORT VALUE)\n"
    "  -v               counts and summaries on stderr (anywhere on the line)\n"
    "  -q               no progress line and no notes on stderr (anywhere on the line);\n"
    "                   errors and what -v asks for are still said\n"
    "\n"
    "environment:\n"
    "  ZEKUCODE_PORT    the port when neither --port nor --sim is given (as --port takes\n"
    "                   it); unset, port 378\n"
    "  ZEKUCODE_SIM_GAME\n"
    "                   the game (as --sim-game takes it) when --sim comes without --sim-game\n"
    "\n"
    "exit status: 0 done; 1-5 adapter status -1 to -5 (ERR NO RESPONSE, EXIT MODE ERR,\n"
    "NOT GAME RUN, READ DATA SUM ERR, WRITE DATA SUM ERR); 6 verify failed (the bytes read\n"
    "back differ from those written; the message names the first address); 64 bad usage;\n"
    "65 bad input data (a damaged or foreign backup or search session, lint findings, an\n"
    "upload file that does not fit, an import file that is no cheat list); 66 input file\n"
    "unreadable; 73 output or memory file not writable; 74 other I/O error; 75 another\n"
    "process kept the adapter (port or memory file) or the search session through a\n"
    "5-second wait.\n"
    "Reads take the bytes asked for in commands of up to 4 KiB; writes put exactly the bytes\n"
    "they change and read nothing first; poke, upload and restore read what they wrote back\n"
    "and compare. set runs CODE SET as the window does, in whole 256-byte blocks.\n"
    "set --every reads FILE afresh at each run; set --every and watch end between runs on\n"
    "SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGUSR1, with the last run's exit status; a pipe\n"
    "closed by its reader fails the write that met it and ends them after the run with 74.\n";

// Where the summaries of the command list begin.
constexpr std::size_t kSummaryColumn = 29;

// An empty operands string adds nothing, not even a blank, so the synopsis never ends in one.
// operands must not be nullptr, since its first character is read unconditionally.
std::string commandSynopsis(const CliCommand& command) {
  std::string text = command.name;
  if (command.operands[0] != '\0') text += std::string(" ") + command.operands;
  return text;
}

// The summary's lines after the first, each indented to the column.
std::string indentedSummary(const char* summary, std::size_t column) {
  std::string text;
  for (const char* c = summary; *c != '\0'; ++c) {
    text += *c;
    // A line break that ends the summary gets no indentation, which would leave trailing blanks.
    // Looking at c[1] stays inside the string: at worst it is the terminating NUL. With column 29,
    // "a\nb" becomes "a", a line break, 29 blanks and "b".
    if (*c == '\n' && c[1] != '\0') text += std::string(column, ' ');
  }
  return text;
}

// Applies the options in the order given, so the last of a repeated --sim or --trace wins while
// each -v adds one. --help and --version return at once: whatever follows them is not looked at,
// but a port refused before them still fails the line.
bool readGlobalOptions(const ReadArguments& read, CommandLine& line, std::string& error) {
  GlobalOptions& options = line.options;
  for (const ReadOption& option : read.options) {
    switch (option.id) {
      case kHelp:
        line.action = CliAction::Help;
        return true;
      case kVersion:
        line.action = CliAction::Version;
        return true;
      case kPort:
        if (!readPortText("--port", option.value, options.portText, error)) return false;
        // Set only once the text has been accepted. parseCommandLine relies on it to refuse --port
        // beside --sim and to leave the port from the environment alone.
        options.portGiven = true;
        break;
      case kSim:
        options.simMemoryFile = option.value;
        break;
      case kSimFault:
        options.simFault = option.value;
        break;
      case kSimGame:
        options.simGame = option.value;
        break;
      case kWholeBlocks:
        options.wholeBlocks = true;
        break;
      case kTrace:
        options.traceFile = option.value;
        break;
      case kVerbose:
        ++options.verbosity;
        break;
      case kQuiet:
        options.quiet = true;
        break;
    }
  }
  return true;
}

// "port" for "--port=1" or "--port".
std::string globalName(const char* argument) {
  // The argument must begin with "--", which is skipped unchecked. Without a '=' find gives npos,
  // and substr then keeps the whole name.
  const std::string name = argument + 2;
  return name.substr(0, name.find('='));
}

// The first argument after the command, up to "--", that is one of the options before the
// command and none of the command's own; nullptr when there is none.
const char* misplacedGlobalOption(int argc, char** argv, std::span<const OptionSpec> commandSpecs) {
  auto named = [](std::span<const OptionSpec> optionSpecs, const std::string& name) {
    for (const OptionSpec& optionSpec : optionSpecs) {
      if (optionSpec.longName != nullptr && name == optionSpec.longName) return true;
    }
    return false;
  };
  // Starts at 1 because argv[0] is the command's name here. After "--" everything is an operand,
  // even if it looks like an option.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    // Short options are passed over: -v, -q and -h are accepted after the command as well, so they
    // cannot be misplaced.
    if (std::strncmp(argv[i], "--", 2) != 0) continue;
    const std::string name = globalName(argv[i]);
    if (named(kGlobalOptions, name) && !named(commandSpecs, name)) return argv[i];
  }
  return nullptr;
}

// Expects line.command to be set and argv[0] to be the command's name, as parseCommandLine
// arranges. It adds to the verbosity and quiet flag already in line.options and does not reset
// them.
bool readCommand(int argc, char** argv, CommandLine& line, std::string& error) {
  const CliCommand& command = *line.command;
  std::vector<OptionSpec> optionSpecs(command.options.begin(), command.options.end());
  optionSpecs.insert(optionSpecs.end(), std::begin(kEveryCommandsOptions),
                     std::end(kEveryCommandsOptions));
  const std::string prefix = std::string(command.name) + ": ";
  ReadArguments read;
  int stoppedAt = 0;
  if (!readArguments(argc, argv, optionSpecs, {false, prefix.c_str()}, read, stoppedAt, error)) {
    // Only reached after readArguments has failed, to replace its message with one that says where
    // the option belongs: "dump --trace=t" is told that --trace goes before the command, provided
    // dump has no --trace itself. When nothing is misplaced, the message from readArguments
    // stands.
    const char* misplaced = misplacedGlobalOption(argc, argv, optionSpecs);
    if (misplaced != nullptr) {
      error = prefix + "unknown option '" + misplaced + "'; --" + globalName(misplaced) +
              " is an option of zekucode-cli itself and goes before the command";
    }
    return false;
  }
  // The command gets a copy without the shared options, so its read function needs no cases for
  // them.
  ReadArguments own;
  own.operands = read.operands;
  for (const ReadOption& option : read.options) {
    if (option.id == kCommandHelp) {
      // Returns before command.read runs, so --help answers even when required operands are
      // missing.
      line.action = CliAction::CommandHelp;
      return true;
    }
    if (option.id == kCommandVerbose) {
      ++line.options.verbosity;
    } else if (option.id == kCommandQuiet) {
      line.options.quiet = true;
    } else {
      own.options.push_back(option);
    }
  }
  line.action = CliAction::RunCommand;
  return command.read(own, line.reading, error);
}

}  // namespace

std::span<const OptionSpec> globalOptionSpecs() {
  return kGlobalOptions;
}

std::span<const OptionSpec> everyCommandOptionSpecs() {
  return kEveryCommandsOptions;
}

bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
  // CommandLine starts out with Help as its action. Without this line the test after
  // readGlobalOptions would take every command line for a request for help.
  line.action = CliAction::RunCommand;
  ReadArguments read;
  int commandAt = 0;
  const bool readAll =
      readArguments(argc, argv, kGlobalOptions, {true, ""}, read, commandAt, error);
  // What was read up to a bad option still counts: --help before it answers.
  std::string optionError;
  // Runs before readAll is tested, so that --help or --version ahead of a bad option still wins.
  // If a port is refused here, its message replaces the one from readArguments.
  if (!readGlobalOptions(read, line, optionError)) {
    error = optionError;
    return false;
  }
  if (line.action == CliAction::Help || line.action == CliAction::Version) return true;
  if (!readAll) return false;

  if (commandAt >= argc) {
    error = "missing COMMAND";
    return false;
  }
  if (line.options.portGiven && line.options.simMemoryFile != nullptr) {
    error = "--port and --sim exclude each other";
    return false;
  }
  if (line.options.simFault != nullptr && line.options.simMemoryFile == nullptr) {
    error = "--sim-fault needs --sim";
    return false;
  }
  if (line.options.simGame != nullptr && line.options.simMemoryFile == nullptr) {
    error = "--sim-game needs --sim";
    return false;
  }
  if (line.options.simGame == nullptr && line.options.simMemoryFile != nullptr) {
    // Filled in only after the check that --sim-game needs --sim, so a variable left set in the
    // environment is no error for a run without --sim. An unset variable leaves simGame at
    // nullptr.
    line.options.simGame = std::getenv(kSimGameVariable);
  }
  // The variable is consulted only when neither --port nor --sim was given. portGiven stays false,
  // so it continues to mean the option alone; with no variable, portText keeps its initial "378".
  if (!line.options.portGiven && line.options.simMemoryFile == nullptr &&
      defaultPortText() != nullptr &&
      !readPortText(kDefaultPortVariable, defaultPortText(), line.options.portText, error)) {
    return false;
  }
  line.command = findCliCommand(argv[commandAt]);
  if (line.command == nullptr) {
    error = std::string("unknown command '") + argv[commandAt] + "'";
    return false;
  }
  // Shifts the arguments so that the command's name takes the place of the program's. For
  // "zekucode-cli -v dump out" commandAt is 2, and readCommand gets argc 2 with "dump" and "out".
  return readCommand(argc - commandAt, argv + commandAt, line, error);
}

std::string usageText() {
  std::string text = kUsageHead;
  for (const CliCommand* command : cliCommands()) {
    std::string synopsis = "  " + commandSynopsis(*command);
    // The 1 keeps at least one blank before the summary. A synopsis of 28 characters, indentation
    // included, is padded to 29 and shares its line; one of 29 gets a line to itself, and the
    // summary starts below it after 29 blanks.
    if (synopsis.size() + 1 > kSummaryColumn) {
      synopsis += "\n";
      synopsis.resize(synopsis.size() + kSummaryColumn, ' ');
    } else {
      synopsis.resize(kSummaryColumn, ' ');
    }
    text += synopsis + indentedSummary(command->summary, kSummaryColumn) + "\n";
  }
  return text + kUsageTail + kFaultLead +
         simFaultHelpText(std::strlen(kFaultLead), kOptionTextColumn, kUsageWidth) +
         kUsageTailAfterFaults;
}

std::string commandHelpText(const CliCommand& command) {
  std::string text = "usage: zekucode-cli ";
  // The 20 blanks put the second usage line under the first bracket, as "usage: zekucode-cli " is
  // 20 characters long.
  text += command.usesAdapter
              ? "[--port HEX | --sim RAMFILE [--sim-fault NAME] [--sim-game GAME]]\n" +
                    std::string(20, ' ') + "[--whole-blocks] [--trace FILE] [-v] "
              : "[-v] ";
  text += commandSynopsis(command) + "\n\n" + command.summary + "\n\noptions:\n";
  // The same joined list that readCommand parses with, so the help shows exactly the options the
  // command accepts.
  std::vector<OptionSpec> optionSpecs(command.options.begin(), command.options.end());
  optionSpecs.insert(optionSpecs.end(), std::begin(kEveryCommandsOptions),
                     std::end(kEveryCommandsOptions));
  // Measured over the whole list first, because each row is padded to the longest syntax plus two
  // blanks. With a longest syntax of 12, every description starts after 16 characters: 2 of
  // indentation and 14 of padded syntax.
  std::size_t width = 0;
  for (const OptionSpec& optionSpec : optionSpecs)
    width = std::max(width, optionSyntax(optionSpec).size());
  for (const OptionSpec& optionSpec : optionSpecs) {
    std::string syntax = optionSyntax(optionSpec);
    syntax.resize(width + 2, ' ');
    // Every option listed here needs a description: appending a nullptr to a string is undefined.
    // The global table, which has none, must not be printed this way.
    text += "  " + syntax + optionSpec.description + "\n";
  }
  if (command.usesAdapter) {
    text += "\nThe options before the command are those of zekucode-cli --help.\n";
  }
  return text;
}
