// CODE SET over a held run: the same parse, passes and order as the window's.
#include "console_access/code_set_run.h"

#include <cstring>

#include "code_list/code_interpreter.h"
#include "common/app_state.h"

CodeSetPlan planCodeSet(const char* codeText) {
  clearDirtyBlockMap();
  if (codeText != appState.codeText) {
    std::strncpy(appState.codeText, codeText, kCodeTextSize - 1);
    appState.codeText[kCodeTextSize - 1] = '\0';
  }
  CodeSetPlan plan{};
  plan.report = parseCodeText();
  plan.records = static_cast<std::uint32_t>(appState.codeTable.count);
  plan.blocks = countDirtyBlocks();
  return plan;
}

ConsoleOutcome runPlannedCodeSet(HeldRun& run, const std::function<bool()>& afterRead) {
  const ConsoleOutcome read = run.readMarkedBlocks();
  if (!read.ok()) return read;
  if (afterRead && !afterRead()) {
    ConsoleOutcome stopped;
    stopped.result = ConsoleResult::Stopped;
    return stopped;
  }
  applyCodes();
  return run.writeMarkedBlocks();
}
