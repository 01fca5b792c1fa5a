// Writes the completion script as data turned into bash case arms; the bash part only walks
// the words typed so far.
#include "cli/bash_completion.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "adapter_sim/virtual_adapter.h"
#include "cli/cli_command.h"
#include "cli/cli_options.h"

namespace {

// "-v", "--every": every way the option is written.
std::vector<std::string> spellings(const OptionSpec& option) {
  std::vector<std::string> words;
  if (option.shortName != '\0') words.push_back(std::string("-") + option.shortName);
  if (option.longName != nullptr) words.push_back(std::string("--") + option.longName);
  return words;
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
  std::string text;
  // The separator is added only once text holds something, so an empty list gives an empty string.
  for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
  return text;
}

std::string optionWords(std::span<const OptionSpec> options) {
  std::vector<std::string> words;
  for (const OptionSpec& option : options) {
    // Long and short spellings go into one blank-separated list, the form in which compgen -W
    // splits its words.
    for (const std::string& spelling : spellings(option)) words.push_back(spelling);
  }
  return joined(words, " ");
}

// One case arm per option that takes a value, each spelling after `prefix` ("set --every"):
// it sets `skip` to the number of words the value has ("--range ADDRESS LENGTH": 2).
std::string skipArms(const std::string& indent, const std::string& prefix,
                     std::span<const OptionSpec> options) {
  std::string arms;
  for (const OptionSpec& option : options) {
    // An option without a value gets no arm, so the word after it is read as a command, option or
    // operand of its own.
    if (option.valueName == nullptr) continue;
    std::size_t words = 1;
    // Counts blanks in the value's name: "ADDRESS LENGTH" has one, so two words are skipped.
    for (const char* c = option.valueName; *c != '\0'; ++c) words += *c == ' ';
    for (const std::string& spelling : spellings(option)) {
      // The spelling lands inside single quotes unescaped, so bash matches it literally; a name in
      // the table must not contain a single quote.
      arms += indent + "'" + prefix + spelling + "') skip=" + std::to_string(words) + " ;;\n";
    }
  }
  return arms;
}

// The virtual adapter's fault names, without their counts ("break:K" is "break"; the count is
// the user's to add).
std::string simFaultWords() {
  std::string words;
  for (std::string form : simFaultForms()) {
    // Cuts at the first '[' or ':'; a form with neither is kept whole, since npos then takes the
    // full length.
    form = form.substr(0, form.find_first_of("[:"));
    words += (words.empty() ? "" : " ") + form;
  }
  return words;
}

// What the value of an option completes to: "8|16|32" and "nop" to their words, --sim-fault to the
// fault names, a file to file names, anything else (a number, an address) to nothing.
std::string valueCompletion(const OptionSpec& option) {
  if (option.longName != nullptr && std::string(option.longName) == "sim-fault") {
    return "words '" + simFaultWords() + "'";
  }
  std::string name = option.valueName;
  // "8|16|32", or one word in lower case ("nop"): the words themselves.
  const bool oneWord =
      std::all_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  if (name.find('|') != std::string::npos || oneWord) {
    for (char& c : name) {
      if (c == '|') c = ' ';
    }
    return "words '" + name + "'";
  }
  for (const char* fileName : {"FILE", "RAMFILE", "BACKUP", "OUT", "FILE[@ADDRESS]"}) {
    if (name == fileName) return "files";
  }
  return "none";
}

// One case arm per option with a value: "'set --every') _zekucode_cli_offer none; return ;;".
std::string valueArms(const std::string& prefix, std::span<const OptionSpec> options) {
  std::string arms;
  for (const OptionSpec& option : options) {
    if (option.valueName == nullptr) continue;
    for (const std::string& spelling : spellings(option)) {
      // The return ends the completion function, so the later cases for commands and operands
      // cannot replace what was offered for the value.
      arms += "    '" + prefix + spelling + "') _zekucode_cli_offer " + valueCompletion(option) +
              "; return ;;\n";
    }
  }
  return arms;
}

}  // namespace

std::string bashCompletionScript() {
  std::vector<std::string> commandNames;
  for (const CliCommand* command : cliCommands()) commandNames.emplace_back(command->name);

  // The fixed bash text is interleaved with arms generated from the tables. `cur` is local to
  // _zekucode_cli, yet _zekucode_cli_offer sees it because bash scopes locals dynamically. The
  // loop stops before COMP_CWORD, so the word being typed never counts as command or operand.
  std::string script =
      "# bash completion for zekucode-cli; made from its command table at build time.\n"
      "\n"
      "# words 'A B' | files | none: what COMPREPLY gets for the word being typed.\n"
      "_zekucode_cli_offer() {\n"
      "  case $1 in\n"
      "    words) COMPREPLY=($(compgen -W \"$2\" -- \"$cur\")) ;;\n"
      "    files) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
      "    *) COMPREPLY=() ;;\n"
      "  esac\n"
      "}\n"
      "\n"
      "_zekucode_cli() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
      "  [ \"$COMP_CWORD\" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  # The command, and its operands before the word being typed; option values skipped.\n"
      "  local command= operands= i word skip=0\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    word=${COMP_WORDS[i]}\n"
      "    if ((skip > 0)); then ((skip--)); continue; fi\n"
      "    if [ -z \"$command\" ]; then\n"
      "      case $word in\n";
  // These arms must precede "-*", as bash takes the first match. In "--port 378 dump", --port sets
  // skip to 1, 378 is passed over and dump becomes the command; otherwise 378 would be taken for
  // it.
  script += skipArms("        ", "", globalOptionSpecs());
  script +=
      "        -*) ;;\n"
      "        *) command=$word ;;\n"
      "      esac\n"
      "      continue\n"
      "    fi\n"
      "    case \"$command $word\" in\n";
  // The key is the command and the word together, so the same spelling may take a different number
  // of words in two commands. The blank in the prefix must match the one in "$command $word".
  for (const CliCommand* command : cliCommands()) {
    script += skipArms("      ", std::string(command->name) + " ", command->options);
  }
  // Words with a leading '-' that no arm above took are dropped, and the rest collect in
  // `operands`, a blank between them but none in front. The value case then looks at the previous
  // word: before a command its key is just "--port", after one it is "set --every".
  script +=
      "      *\\ -*) ;;\n"
      "      *) operands=\"$operands${operands:+ }$word\" ;;\n"
      "    esac\n"
      "  done\n"
      "\n"
      "  # The value of an option.\n"
      "  case \"$command${command:+ }$prev\" in\n" +
      valueArms("", globalOptionSpecs());
  for (const CliCommand* command : cliCommands()) {
    script += valueArms(std::string(command->name) + " ", command->options);
  }
  // Reached when the previous word is no option awaiting a value. Without a command, only global
  // options or command names are offered, and the return lets everything below count on `command`
  // being set.
  script +=
      "  esac\n"
      "\n"
      "  if [ -z \"$command\" ]; then\n"
      "    case $cur in\n"
      "      -*) _zekucode_cli_offer words '" +
      optionWords(globalOptionSpecs()) +
      "' ;;\n"
      "      *) _zekucode_cli_offer words '" +
      joined(commandNames, " ") +
      "' ;;\n"
      "    esac\n"
      "    return\n"
      "  fi\n"
      "\n"
      "  case $cur in\n"
      "    -*)\n"
      "      case $command in\n";
  // The options shared by every command are not in a command's own list, so they are appended to
  // each arm.
  const std::string everyCommand = optionWords(everyCommandOptionSpecs());
  for (const CliCommand* command : cliCommands()) {
    const std::string own = optionWords(command->options);
    script += "        " + std::string(command->name) + ") _zekucode_cli_offer words '" + own +
              (own.empty() ? "" : " ") + everyCommand + "' ;;\n";
  }
  script +=
      "      esac\n"
      "      return\n"
      "      ;;\n"
      "  esac\n"
      "\n"
      "  # An operand: one of a command's fixed words where it has them, else a file name.\n"
      "  case \"$command $operands\" in\n";
  for (const CliCommand* command : cliCommands()) {
    // A command without fixed words adds no arm and falls through to the file names.
    if (command->operandWords == nullptr) continue;
    for (const OperandWords& operand : command->operandWords()) {
      // For a first operand `after` is empty and the key ends in a blank, as in 'search '. That
      // equals "$command $operands" with no operands yet, so the blank must stay.
      script += "    '" + std::string(command->name) + " " + operand.after +
                "') _zekucode_cli_offer words '" + joined(operand.words, " ") + "' ;;\n";
    }
  }
  // The catch-all has to come last, or it would hide the fixed words above it.
  script +=
      "    *) _zekucode_cli_offer files ;;\n"
      "  esac\n"
      "}\n"
      "\n"
      "complete -F _zekucode_cli zekucode-cli\n";
  return script;
}
