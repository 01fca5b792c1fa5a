// CODE SET of a code text, as the window's CODE SET runs it on the same text: the text parsed
// into appState.codeTable with the blocks its codes touch marked, those blocks read into
// appState.memoryImage, the codes applied there, and the blocks written back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "code_list/code_text_parser.h"
#include "console_access/console_session.h"

struct CodeSetPlan {
  ParseReport report;     // what the parse left out
  std::uint32_t records;  // records in appState.codeTable
  std::uint32_t blocks;   // blocks marked for the passes
};

// Parses `codeText` (its first kCodeTextSize - 1 characters, copied into appState.codeText
// unless it is that buffer) after clearing the block map. Touches no adapter.
CodeSetPlan planCodeSet(const char* codeText);

// How a planned CODE SET writes its blocks.
enum class CodeSetWrite {
  Plain,     // the write pass alone, as the window's CODE SET
  Verified,  // the write pass, then every written block read back and compared
};

// Runs the planned CODE SET inside a held run: the read pass; then `afterRead` (when given),
// whose false ends the run with ConsoleResult::Stopped and nothing written; the codes
// applied; the write pass (verified: VerifyMismatch names the first address that did not
// take). Ok; or the outcome of the pass that failed (a failed read pass writes nothing).
ConsoleOutcome runPlannedCodeSet(HeldRun& run, const std::function<bool()>& afterRead = {},
                                 CodeSetWrite write = CodeSetWrite::Plain);

// One byte a CODE SET would change: its console address, as read and as the codes leave it.
struct ByteChange {
  std::uint32_t address;
  std::uint8_t before;
  std::uint8_t after;
};

// The planned CODE SET without its write: the read pass, then the codes applied in
// appState.memoryImage only. `changes` gets every byte of the marked blocks (the blocks the
// write pass would write) that the codes change, in address order. Ok; or the read pass's
// outcome. Nothing is written to the console.
ConsoleOutcome dryRunPlannedCodeSet(HeldRun& run, std::vector<ByteChange>& changes);
