// The command line of zekucode-cli, read into one plain record before anything runs.
#pragma once

#include <cstdint>
#include <string>

enum class CliCommand { Parse, Set, Check, Dump, Help, Version };

struct CliOptions {
  CliCommand command = CliCommand::Help;
  // The port text as the port field would hold it; read with readNumberText base 16 later.
  const char* portText = "378";
  bool portGiven = false;
  const char* simMemoryFile = nullptr;  // --sim: the virtual adapter instead of a port
  const char* simFault = nullptr;
  const char* traceFile = nullptr;
  bool verbose = false;

  const char* codeFile = nullptr;    // parse, set
  std::uint32_t everySeconds = 0;    // set --every; 0: once
  std::uint32_t dumpAddress = 0;     // console address
  std::uint32_t dumpLength = 0;      // bytes, at least 1
  const char* dumpOutput = nullptr;  // "-" is stdout
};

// False, with a message that names the offending argument, for a command line that does not
// follow the usage text.
bool parseArguments(int argc, char** argv, CliOptions& options, std::string& error);

// A whole argument as a hexadecimal number: an optional 0x, then digits only, no sign, no
// blanks, at most 32 bits. Used where a stray character must not quietly read as 0.
bool parseStrictHex(const char* text, std::uint32_t& value);

// A text the port field reads a number from: readNumberText base 16 finds at least one digit
// in its first 255 characters ("12zz" does, "zz" and "" do not).
bool isPortText(const char* text);

extern const char* const kUsageText;
