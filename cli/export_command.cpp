// export CODEFILE OUT --to FORMAT: our code file, cheat by cheat under its name lines, as a
// cheat list of another tool.
#include <cstring>
#include <optional>
#include <string>

#include "cheat_lists/cheat_list_import.h"
#include "cli/cheat_list_files.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/standard_streams.h"
#include "common/number_text.h"

namespace {

// Turns a code file into a cheat list for another tool. readExport settles the operands and the
// target format first, then leaves a closure in reading.run that holds a copy of the
// ExportArguments. runExport reads the input, converts it in memory and writes the result, and the
// first step that fails ends the run with its exit status. The converter's notes and the closing
// count appear only after the list has been written.
enum ExportOptionId { kTo };

const OptionSpec kExportOptions[] = {
    {"to", '\0', "FORMAT", kTo, "retroarch, duckstation, epsxe or pcsx (needed)"},
};

struct ExportArguments {
  const char* input = nullptr;
  const char* output = nullptr;
  CheatListFormat to = CheatListFormat::RetroArch;
};

// Codes before any name line are a cheat named after the file: its name without folder and
// extension.
std::string fileStem(const char* path) {
  if (isStandardStream(path)) return inputName(path);
  std::string name = path;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind('.');
  // A dot in first place is part of the name, not the start of an extension, so ".codes" stays
  // whole, while "lists/game.v2.txt" first loses its folder and then its last extension and
  // becomes "game.v2".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

int runExport(const ExportArguments& arguments) {
  std::string bytes;
  const int read = readCheatListInput("export", arguments.input, bytes);
  if (read != kExitOk) return read;
  const ExportedList exported = exportCodeFile(bytes, fileStem(arguments.input), arguments.to);
  const int written = writeCheatListOutput("export", arguments.output, exported.text);
  if (written != kExitOk) return written;
  // The loop variable hides the function note inside this loop only; the call after it reaches the
  // function again.
  for (const std::string& note : exported.notes) message("export: %s", note.c_str());
  note("export: %u cheat%s written as a %s list", static_cast<unsigned>(exported.cheatsWritten),
       plural(exported.cheatsWritten), cheatListFormatName(arguments.to));
  return kExitOk;
}

bool readExport(const ReadArguments& read, CommandReading& reading, std::string& error) {
  if (!expectOperands("export", read, 2, "needs CODEFILE OUT", error)) return false;
  ExportArguments arguments;
  arguments.input = read.operands[0];
  arguments.output = read.operands[1];
  bool toGiven = false;
  // --to is the only option in the table, so the id is not looked at. Should several arrive here,
  // the last one stays.
  for (const ReadOption& option : read.options) {
    const std::optional<CheatListFormat> to = cheatListFormatNamed(option.value);
    if (!to) {
      error = std::string("export: --to takes retroarch, duckstation, epsxe or pcsx, not '") +
              option.value + "'";
      return false;
    }
    arguments.to = *to;
    toGiven = true;
  }
  // The format field starts out as RetroArch, so its value cannot show whether --to was given; the
  // flag can.
  if (!toGiven) {
    error = "export: missing --to FORMAT";
    return false;
  }
  reading.addOutput("export's output", arguments.output);
  reading.run = [arguments](CommandContext&) { return runExport(arguments); };
  return true;
}

}  // namespace

extern const CliCommand kExportCommand = {
    .name = "export",
    .operands = "CODEFILE OUT --to FORMAT",
    .summary =
        "write the code file CODEFILE, cheat by cheat under its name lines, as a cheat list\n"
        "of another tool to OUT (- for stdin/stdout)",
    .options = kExportOptions,
    .usesAdapter = false,
    .read = readExport,
};
