// parse FILE: the records the code file yields, one "type address value" line each, with no
// adapter.
#include <cstdio>
#include <cstring>

#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/code_file.h"
#include "cli/console_report.h"
#include "cli/standard_streams.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "console_access/console_session.h"

namespace {

// Turns a code file into printed records by way of shared state: loadCodeFile brings the text in,
// parseCodeText takes no argument and leaves its records in appState.codeTable, and the loop
// prints them in table order. The steps must keep this order, since each works on what the one
// before left. readParse only checks the operand and binds it for the later run.
int runParse(const char* codeFile, const CommandContext& context) {
  clearDirtyBlockMap();
  const int loaded = loadCodeFile(codeFile);
  if (loaded != kExitOk) {
    return loaded;
  }
  const ParseReport report = parseCodeText();
  for (std::uint32_t i = 0; i < appState.codeTable.count; ++i) {
    const CodeRecord& record = appState.codeTable.records[i];
    std::printf("%02X %06X %04X\n", static_cast<unsigned>(record.type),
                static_cast<unsigned>(record.address), static_cast<unsigned>(record.value));
  }
  // Flushing before the summary means a failed write ends with kExitIoError and no count is
  // reported for it.
  if (!flushStandardOutput("the records", "parse")) {
    return kExitIoError;
  }
  // Records dropped over either limit bring out the count line even when verbose is off.
  const bool leftOut = report.droppedOverTableLimit != 0 || report.droppedOverAddressLimit != 0;
  if (context.options.verbose() || leftOut) {
    const std::uint32_t blocks = countDirtyBlocks();
    message("parse: %u record%s, %u dirty block%s", static_cast<unsigned>(appState.codeTable.count),
            plural(appState.codeTable.count), static_cast<unsigned>(blocks), plural(blocks));
  }
  reportLeftOut("parse", report);
  return kExitOk;
}

bool readParse(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("parse", arguments, 1, "missing code FILE", error)) return false;
  const char* codeFile = arguments.operands[0];
  // The pointer is captured, not the text, so the argument string must last until the run.
  reading.run = [codeFile](CommandContext& context) { return runParse(codeFile, context); };
  return true;
}

}  // namespace

extern const CliCommand kParseCommand = {
    .name = "parse",
    .operands = "FILE",
    .summary = "print the records the code file yields (type address value)",
    .options = {},
    .usesAdapter = false,
    .read = readParse,
};
