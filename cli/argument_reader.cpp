// The getopt_long loop behind every command line of zekucode-cli. getopt_long runs in
// "stop at the first operand" mode, and the loop itself takes each operand and goes on, so
// options and operands mix freely without getopt's own reordering of argv; numbers such as
// "-10" are taken here before getopt can read them as options.
#include "cli/argument_reader.h"

#include <getopt.h>

#include <cstring>

namespace {

bool looksLikeNegativeNumber(const char* argument) {
  return argument[0] == '-' && argument[1] >= '0' && argument[1] <= '9';
}

bool isOperand(const char* argument) {
  return argument[0] != '-' || argument[1] == '\0' || looksLikeNegativeNumber(argument);
}

// Long options get ids past every char, so the value getopt returns tells them from short ones.
constexpr int kLongOptionBase = 256;

const OptionSpec* optionSpecForValue(std::span<const OptionSpec> optionSpecs, int value) {
  if (value >= kLongOptionBase) {
    const auto index = static_cast<std::size_t>(value - kLongOptionBase);
    return index < optionSpecs.size() ? &optionSpecs[index] : nullptr;
  }
  for (const OptionSpec& optionSpec : optionSpecs) {
    if (optionSpec.shortName != '\0' && optionSpec.shortName == value) return &optionSpec;
  }
  return nullptr;
}

std::string writtenName(const OptionSpec& optionSpec) {
  if (optionSpec.longName != nullptr) return std::string("--") + optionSpec.longName;
  return std::string("-") + optionSpec.shortName;
}

// "+": getopt stops at operands (the loop takes them itself); ":": a missing value gives ':'.
constexpr const char* kScanMode = "+:";

// Starts getopt afresh (optind 0 does, in glibc and in MinGW-w64 alike) with a call that reads
// nothing, so that no state of an earlier reading is left and later calls may set optind.
void forgetEarlierReading() {
  char program[] = "zekucode-cli";
  char* nothing[] = {program, nullptr};
  opterr = 0;
  optind = 0;
  getopt_long(1, nothing, kScanMode, nullptr, nullptr);
}

// The message for what getopt refused: a missing value (':') or an option it does not know or
// that takes no value ('?'). given is the argument getopt was reading (an option, or a
// cluster of them).
std::string optionError(int found, const char* given, std::span<const OptionSpec> optionSpecs) {
  const OptionSpec* optionSpec = optopt != 0 ? optionSpecForValue(optionSpecs, optopt) : nullptr;
  const bool longForm = std::strncmp(given, "--", 2) == 0;
  // "--help=1": glibc answers '?', the BSD-derived getopt of MinGW-w64 answers ':'.
  if (optionSpec != nullptr && optionSpec->valueName == nullptr && longForm) {
    return "option " + writtenName(*optionSpec) + " takes no value";
  }
  if (found == ':') {
    return "option " +
           (optionSpec != nullptr ? writtenName(*optionSpec) : std::string("-") + char(optopt)) +
           " needs a value";
  }
  if (optopt != 0 && !longForm) return std::string("unknown option '-") + char(optopt) + "'";
  if (longForm) {
    // getopt takes any unambiguous start of a long name; one that starts several is refused.
    const std::string typed = std::string(given + 2).substr(0, std::string(given + 2).find('='));
    std::string candidates;
    int count = 0;
    for (const OptionSpec& candidate : optionSpecs) {
      if (candidate.longName == nullptr ||
          std::strncmp(candidate.longName, typed.c_str(), typed.size()) != 0) {
        continue;
      }
      candidates += (count++ == 0 ? "" : ", ") + writtenName(candidate);
    }
    if (count > 1 && !typed.empty()) {
      return "option '--" + typed + "' is ambiguous; it could be " + candidates;
    }
  }
  return std::string("unknown option '") + given + "'";
}

}  // namespace

bool expectOperands(const char* command, const ReadArguments& read, std::size_t count,
                    const char* missing, std::string& error) {
  if (read.operands.size() < count) {
    error = std::string(command) + ": " + missing;
    return false;
  }
  if (read.operands.size() > count) {
    error = std::string(command) + ": unexpected argument '" + read.operands[count] + "'";
    return false;
  }
  return true;
}

std::string optionSyntax(const OptionSpec& optionSpec) {
  std::string text = writtenName(optionSpec);
  if (optionSpec.valueName != nullptr) text += std::string(" ") + optionSpec.valueName;
  return text;
}

bool readArguments(int argc, char** argv, std::span<const OptionSpec> optionSpecs,
                   const ReadRules& rules, ReadArguments& read, int& stoppedAt,
                   std::string& error) {
  std::string shortOptions = kScanMode;
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < optionSpecs.size(); ++i) {
    const OptionSpec& optionSpec = optionSpecs[i];
    if (optionSpec.shortName != '\0') {
      shortOptions += optionSpec.shortName;
      if (optionSpec.valueName != nullptr) shortOptions += ':';
    }
    if (optionSpec.longName != nullptr) {
      const int value = optionSpec.shortName != '\0' ? optionSpec.shortName
                                                     : kLongOptionBase + static_cast<int>(i);
      longOptions.push_back({optionSpec.longName,
                             optionSpec.valueName != nullptr ? required_argument : no_argument,
                             nullptr, value});
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  forgetEarlierReading();
  int next = 1;
  bool onlyOperands = false;
  while (next < argc) {
    const char* argument = argv[next];
    if (onlyOperands || isOperand(argument)) {
      if (rules.stopAtFirstOperand) break;
      read.operands.push_back(argument);
      ++next;
      continue;
    }
    // Inside a cluster such as "-vv" optind stays on it, so this only moves getopt past the
    // operands the loop took.
    optind = next;
    const int found = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
    next = optind;
    if (found == -1) {
      // Only "--" ends getopt's scan here: the loop never hands it an operand.
      onlyOperands = true;
      continue;
    }
    if (found == ':' || found == '?') {
      error = std::string(rules.messagePrefix) + optionError(found, argument, optionSpecs);
      return false;
    }
    const OptionSpec* optionSpec = optionSpecForValue(optionSpecs, found);
    read.options.push_back({optionSpec->id, optionSpec->valueName != nullptr ? optarg : nullptr});
  }
  stoppedAt = next;
  return true;
}
