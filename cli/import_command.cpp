// import CHEATS OUT: a cheat list of another tool as our code file, each cheat translated
// exactly or written switched off with the reason.
#include <cstring>
#include <optional>
#include <string>

#include "cheat_lists/cheat_list_import.h"
#include "cli/cheat_list_files.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/standard_streams.h"

namespace {

// Turns a cheat list of another tool into a code file. readImport maps the option words to an
// ImportArguments, and the closure in reading.run passes a copy to runImport. That reads the whole
// input, has it translated in memory, and writes the result before it reports anything about
// single cheats. An input that is not recognised as a cheat list ends the run before the output is
// touched.
enum ImportOptionId { kFrom, kEnable };

const OptionSpec kImportOptions[] = {
    {"from", '\0', "FORMAT", kFrom,
     "retroarch, duckstation, epsxe, pcsx, or auto (default): told from the content"},
    {"enable", '\0', "WHICH", kEnable,
     "source (default): the cheats the list switches on; all; none"},
};

struct ImportArguments {
  const char* input = nullptr;
  const char* output = nullptr;
  // Empty stands for auto: the format is then told from the content.
  std::optional<CheatListFormat> from;
  EnableChoice enable = EnableChoice::Source;
};

int runImport(const ImportArguments& arguments) {
  std::string bytes;
  const int read = readCheatListInput("import", arguments.input, bytes);
  if (read != kExitOk) return read;
  const ImportedList imported = importCheatList(bytes, arguments.from, arguments.enable);
  if (!imported.isCheatList) {
    message("import: %s is no RetroArch, DuckStation, ePSXe or PCSX cheat list",
            inputName(arguments.input).c_str());
    return kExitDataError;
  }
  const int written = writeCheatListOutput("import", arguments.output, imported.file.bytes);
  if (written != kExitOk) return written;

  // The reasons and the limit warning do not change the exit status: once the file is written, the
  // run ends with kExitOk even if some cheats were switched off.
  for (const std::string& reason : importReasons(imported.list)) {
    message("import: %s", reason.c_str());
  }
  const std::string warning = limitWarning(imported);
  if (!warning.empty()) message("import: warning: %s", warning.c_str());
  note("import: %s", importSummary(imported.list).c_str());
  return kExitOk;
}

bool readImport(const ReadArguments& read, CommandReading& reading, std::string& error) {
  if (!expectOperands("import", read, 2, "needs CHEATS OUT", error)) return false;
  ImportArguments arguments;
  arguments.input = read.operands[0];
  arguments.output = read.operands[1];
  for (const ReadOption& option : read.options) {
    // Held as a std::string so that the comparisons below compare the text and not the pointers.
    const std::string value = option.value;
    if (option.id == kFrom) {
      arguments.from = cheatListFormatNamed(value);
      // An empty result is accepted only for the word "auto"; with any other unknown name, such as
      // "foo", it is a usage mistake.
      if (!arguments.from && value != "auto") {
        error =
            "import: --from takes retroarch, duckstation, epsxe, pcsx or auto, not '" + value + "'";
        return false;
      }
    } else if (value == "source" || value == "all" || value == "none") {
      // The branch lets only three words in, so what is neither "source" nor "all" here is "none".
      arguments.enable = value == "source" ? EnableChoice::Source
                         : value == "all"  ? EnableChoice::All
                                           : EnableChoice::None;
    } else {
      // Reached for an option other than --from, which by the table can only be --enable, when its
      // value is none of the three words.
      error = "import: --enable takes source, all or none, not '" + value + "'";
      return false;
    }
  }
  reading.addOutput("import's output", arguments.output);
  // The copy holds the operand pointers, not their text, so the argument strings have to outlive
  // the run.
  reading.run = [arguments](CommandContext&) { return runImport(arguments); };
  return true;
}

}  // namespace

extern const CliCommand kImportCommand = {
    .name = "import",
    .operands = "CHEATS OUT [--from FORMAT] [--enable WHICH]",
    .summary =
        "write the cheat list CHEATS of another tool as the code file OUT (- for stdin/stdout);\n"
        "a cheat that cannot run here is written switched off, with the reason",
    .options = kImportOptions,
    .usesAdapter = false,
    .read = readImport,
};
