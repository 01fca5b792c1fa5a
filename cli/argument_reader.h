// Reads one run of options and operands with getopt_long: "--opt=value" and "--opt value",
// clusters of short options ("-vv"), "--" before operands that begin with '-', and "-" as an
// operand. Options and operands may be mixed; a text that looks like a negative number ("-10")
// is an operand, never an option, so that numbers can be given as they are written.
#pragma once

#include <span>
#include <string>
#include <vector>

// One option a reading accepts.
struct OptionSpec {
  const char* longName;     // "every" for --every; nullptr for a short option only
  char shortName;           // 'v' for -v; 0 for a long option only
  const char* valueName;    // "SECONDS" when the option takes a value, nullptr when it takes none
  int id;                   // what the reading hands back for it
  const char* description;  // its line in the --help text
};

struct ReadOption {
  int id;
  const char* value;  // nullptr for an option without a value
};

struct ReadArguments {
  std::vector<ReadOption> options;    // in the order given
  std::vector<const char*> operands;  // in the order given
};

struct ReadRules {
  // Stops at the first operand and leaves it and all after it unread (for the options before
  // the command); the operands list then holds nothing, and `stoppedAt` the operand's index.
  bool stopAtFirstOperand = false;
  // The prefix of every message ("set: " gives "set: unknown option '--fast'").
  const char* messagePrefix = "";
};

// Reads argv[1..argc) (argv[0] is the program or the command's name). False, with a message
// that names the offending argument, for an unknown option, a value missing, or a value given
// to an option that takes none. stoppedAt receives the index of the first argument not read.
bool readArguments(int argc, char** argv, std::span<const OptionSpec> optionSpecs,
                   const ReadRules& rules, ReadArguments& read, int& stoppedAt, std::string& error);

// Exactly `count` operands: false with "COMMAND: MISSING" when there are fewer (missing says
// what: "missing code FILE"), or "COMMAND: unexpected argument 'X'" for the first one too many.
bool expectOperands(const char* command, const ReadArguments& read, std::size_t count,
                    const char* missing, std::string& error);

// "--every SECONDS" / "-v": how the option is written in a usage or --help text.
std::string optionSyntax(const OptionSpec& optionSpec);
