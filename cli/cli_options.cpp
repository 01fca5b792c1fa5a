// Reads the command line: global options, then one command and its operands.
#include "cli/cli_options.h"

#include <cstring>

#include "common/app_state.h"
#include "common/number_text.h"

const char* const kUsageText =
    "usage: zekucode-cli [--port HEX | --sim RAMFILE [--sim-fault NAME]] [--trace FILE] [-v]\n"
    "                    COMMAND\n"
    "\n"
    "commands:\n"
    "  parse FILE                 print the records the code file yields (type address value)\n"
    "  set FILE [--every SECONDS] CODE SET with the file's codes, once or every SECONDS\n"
    "  check                      the start-up adapter check\n"
    "  dump ADDRESS LENGTH OUT    read console memory to the file OUT (- for stdout);\n"
    "                             ADDRESS and LENGTH in hex, inside 80000000-801FFFFF\n"
    "  --help, --version\n"
    "\n"
    "options:\n"
    "  --port HEX       printer port address, read as the port field reads it (default 378)\n"
    "  --sim RAMFILE    use the virtual adapter; RAMFILE is its 2 MiB console memory,\n"
    "                   created zero-filled when missing\n"
    "  --sim-fault NAME make the virtual adapter misbehave: silent, stuck, status-ff,\n"
    "                   bad-preamble[:N], read-sum[:N], write-sum[:N], no-game, break:K\n"
    "  --trace FILE     write every port register access to FILE (R|W PORT VALUE)\n"
    "  -v               counts and summaries on stderr (anywhere on the line)\n"
    "\n"
    "exit status: 0 done; 1-5 adapter status -1 to -5 (ERR NO RESPONSE, EXIT MODE ERR,\n"
    "NOT GAME RUN, READ DATA SUM ERR, WRITE DATA SUM ERR); 64 bad usage; 66 input file\n"
    "unreadable; 73 output or memory file not writable; 74 other I/O error.\n"
    "set --every reads FILE afresh at each run and ends between runs on SIGINT or SIGTERM,\n"
    "with the last run's exit status.\n";

namespace {

constexpr std::uint32_t kLastConsoleAddress =
    kConsoleMemoryBase + static_cast<std::uint32_t>(kMemoryImageSize) - 1;
// The auto-run period is kept in milliseconds in 32 bits.
constexpr std::uint32_t kMaxEverySeconds = 0xFFFFFFFFu / 1000;

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// -v may stand anywhere, before or after the command ("set -v FILE"); the reader takes it
// out and hands over the other arguments in order.
class ArgumentReader {
 public:
  ArgumentReader(int argc, char** argv, bool& verbose) : argc_(argc), argv_(argv) {
    skipVerbose(verbose);
    verbose_ = &verbose;
  }
  bool done() const { return next_ >= argc_; }
  const char* peek() const { return argv_[next_]; }
  const char* take() {
    const char* argument = argv_[next_++];
    skipVerbose(*verbose_);
    return argument;
  }

 private:
  void skipVerbose(bool& verbose) {
    while (next_ < argc_ && std::strcmp(argv_[next_], "-v") == 0) {
      verbose = true;
      ++next_;
    }
  }

  int argc_;
  char** argv_;
  int next_ = 1;
  bool* verbose_ = nullptr;
};

bool takeValue(ArgumentReader& reader, const char* option, const char*& value, std::string& error) {
  if (reader.done()) {
    error = std::string("option ") + option + " needs a value";
    return false;
  }
  value = reader.take();
  return true;
}

bool parseSetOperands(ArgumentReader& reader, CliOptions& options, std::string& error) {
  while (!reader.done()) {
    const char* argument = reader.take();
    if (std::strcmp(argument, "--every") == 0) {
      const char* seconds = nullptr;
      if (!takeValue(reader, "--every", seconds, error)) return false;
      if (!readStrictDecimal(seconds, options.everySeconds) || options.everySeconds == 0 ||
          options.everySeconds > kMaxEverySeconds) {
        error = std::string("--every: '") + seconds + "' is not a number of seconds from 1 to " +
                std::to_string(kMaxEverySeconds);
        return false;
      }
    } else if (argument[0] == '-' && argument[1] != '\0') {
      error = std::string("set: unknown option '") + argument + "'";
      return false;
    } else if (options.codeFile == nullptr) {
      options.codeFile = argument;
    } else {
      error = std::string("set: unexpected argument '") + argument + "'";
      return false;
    }
  }
  if (options.codeFile == nullptr) {
    error = "set: missing code FILE";
    return false;
  }
  return true;
}

bool parseDumpOperands(ArgumentReader& reader, CliOptions& options, std::string& error) {
  const char* operands[3] = {};
  int count = 0;
  while (!reader.done()) {
    if (count == 3) {
      error = std::string("dump: unexpected argument '") + reader.peek() + "'";
      return false;
    }
    operands[count++] = reader.take();
  }
  if (count < 3) {
    error = "dump: needs ADDRESS LENGTH OUT";
    return false;
  }
  if (!parseStrictHex(operands[0], options.dumpAddress)) {
    error = std::string("dump: ADDRESS '") + operands[0] + "' is not a hexadecimal number";
    return false;
  }
  if (!parseStrictHex(operands[1], options.dumpLength)) {
    error = std::string("dump: LENGTH '") + operands[1] + "' is not a hexadecimal number";
    return false;
  }
  if (options.dumpAddress < kConsoleMemoryBase || options.dumpAddress > kLastConsoleAddress) {
    error = std::string("dump: ADDRESS ") + operands[0] +
            " lies outside console memory 80000000-801FFFFF";
    return false;
  }
  if (options.dumpLength == 0) {
    error = "dump: LENGTH must be at least 1";
    return false;
  }
  if (options.dumpLength > kLastConsoleAddress - options.dumpAddress + 1) {
    error = std::string("dump: ") + operands[0] + " + " + operands[1] +
            " runs past the end of console memory at 801FFFFF";
    return false;
  }
  options.dumpOutput = operands[2];
  return true;
}

bool parseFileOperand(ArgumentReader& reader, const char* command, CliOptions& options,
                      std::string& error) {
  if (reader.done()) {
    error = std::string(command) + ": missing code FILE";
    return false;
  }
  options.codeFile = reader.take();
  if (!reader.done()) {
    error = std::string(command) + ": unexpected argument '" + reader.peek() + "'";
    return false;
  }
  return true;
}

}  // namespace

bool isPortText(const char* text) {
  // The port field keeps 255 characters; what lies beyond them is never read.
  char field[kPortTextSize] = {};
  std::strncpy(field, text, kPortTextSize - 1);
  const char* end = nullptr;
  readNumberText(field, 16, &end);
  return end != field;
}

bool parseStrictHex(const char* text, std::uint32_t& value) {
  const char* digits = text;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits += 2;
  }
  if (*digits == '\0') return false;
  std::uint64_t result = 0;
  for (const char* c = digits; *c != '\0'; ++c) {
    if (!isHexDigit(*c)) return false;
    result = result * 16 + hexDigitValue(*c);
    if (result > 0xFFFFFFFFu) return false;
  }
  value = static_cast<std::uint32_t>(result);
  return true;
}

bool parseArguments(int argc, char** argv, CliOptions& options, std::string& error) {
  ArgumentReader reader(argc, argv, options.verbose);
  while (!reader.done()) {
    const char* argument = reader.take();
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      options.command = CliCommand::Help;
      return true;
    }
    if (std::strcmp(argument, "--version") == 0) {
      options.command = CliCommand::Version;
      return true;
    }
    if (std::strcmp(argument, "--port") == 0) {
      if (!takeValue(reader, argument, options.portText, error)) return false;
      if (!isPortText(options.portText)) {
        error = std::string("--port: '") + options.portText + "' is not a hexadecimal port address";
        return false;
      }
      options.portGiven = true;
    } else if (std::strcmp(argument, "--sim") == 0) {
      if (!takeValue(reader, argument, options.simMemoryFile, error)) return false;
    } else if (std::strcmp(argument, "--sim-fault") == 0) {
      if (!takeValue(reader, argument, options.simFault, error)) return false;
    } else if (std::strcmp(argument, "--trace") == 0) {
      if (!takeValue(reader, argument, options.traceFile, error)) return false;
    } else if (argument[0] == '-') {
      error = std::string("unknown option '") + argument + "'";
      return false;
    } else {
      if (options.portGiven && options.simMemoryFile != nullptr) {
        error = "--port and --sim exclude each other";
        return false;
      }
      if (options.simFault != nullptr && options.simMemoryFile == nullptr) {
        error = "--sim-fault needs --sim";
        return false;
      }
      if (std::strcmp(argument, "parse") == 0) {
        options.command = CliCommand::Parse;
        return parseFileOperand(reader, argument, options, error);
      }
      if (std::strcmp(argument, "set") == 0) {
        options.command = CliCommand::Set;
        return parseSetOperands(reader, options, error);
      }
      if (std::strcmp(argument, "check") == 0) {
        options.command = CliCommand::Check;
        if (!reader.done()) {
          error = std::string("check: unexpected argument '") + reader.peek() + "'";
          return false;
        }
        return true;
      }
      if (std::strcmp(argument, "dump") == 0) {
        options.command = CliCommand::Dump;
        return parseDumpOperands(reader, options, error);
      }
      error = std::string("unknown command '") + argument + "'";
      return false;
    }
  }
  error = "missing COMMAND";
  return false;
}
