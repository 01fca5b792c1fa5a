// lint FILE: the code file parsed as CODE SET parses it, and what in it does not do what it
// looks like, as FILE:LINE: lines on stderr.
#include <cstdio>
#include <cstring>

#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/code_file.h"
#include "common/app_state.h"
#include "memory_tools/code_lint.h"

namespace {

int runLint(const char* path) {
  clearDirtyBlockMap();
  bool partLeftOut = false;
  const int loaded = loadCodeFile(path, &partLeftOut);
  if (loaded != kExitOk) {
    return loaded;
  }
  const std::vector<LintFinding> findings = lintCodeText();
  for (const LintFinding& finding : findings) {
    std::fprintf(stderr, "%s:%u: %s\n", path, static_cast<unsigned>(finding.line),
                 finding.text.c_str());
  }
  std::fflush(stderr);
  return findings.empty() && !partLeftOut ? kExitOk : kExitDataError;
}

bool readLint(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("lint", arguments, 1, "missing code FILE", error)) return false;
  const char* path = arguments.operands[0];
  reading.run = [path](CommandContext&) { return runLint(path); };
  return true;
}

}  // namespace

extern const CliCommand kLintCommand = {
    .name = "lint",
    .operands = "FILE",
    .summary =
        "report the lines that will not do what they look like\n"
        "(exit status 65 when there are any)",
    .options = {},
    .usesAdapter = false,
    .read = readLint,
};
