// CODE SET over a held run: the same parse, passes and order as the window's.
#include "console_access/code_set_run.h"

#include <cstring>

#include "code_list/code_interpreter.h"
#include "common/app_state.h"
#include "console_access/memory_access.h"

// Leaves its results in appState: the parsed code table and the block map, which both run
// functions below take as they find them. Another parse or a new marking of blocks between
// planning and running would change what the run does.
CodeSetPlan planCodeSet(const char* codeText) {
  clearDirtyBlockMap();
  // Compares pointers, not text: when the caller passes the buffer itself there is nothing to
  // copy, and strncpy on overlapping memory is undefined.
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

ConsoleOutcome runPlannedCodeSet(HeldRun& run, const std::function<bool()>& afterRead,
                                 CodeSetWrite write) {
  const ConsoleOutcome read = run.readMarkedBlocks();
  if (!read.ok()) return read;
  // An empty function counts as consent. The call sits before the codes are applied, so a refusal
  // leaves the image as it was read.
  if (afterRead && !afterRead()) {
    ConsoleOutcome stopped;
    stopped.result = ConsoleResult::Stopped;
    return stopped;
  }
  applyCodes();
  return write == CodeSetWrite::Verified ? writeMarkedBlocksAndReadBack(run)
                                         : run.writeMarkedBlocks();
}

ConsoleOutcome dryRunPlannedCodeSet(HeldRun& run, std::vector<ByteChange>& changes) {
  changes.clear();
  const ConsoleOutcome read = run.readMarkedBlocks();
  if (!read.ok()) return read;
  // The marked blocks as read, to tell afterwards which bytes the codes changed.
  std::vector<std::uint8_t> asRead;
  // The copies are packed without gaps: with blocks 2 and 5 marked, block 5 starts at asRead[256].
  // The comparison below must therefore visit the same blocks in the same order.
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] == 0) continue;
    const std::uint8_t* bytes = appState.memoryImage + block * kBlockSize;
    asRead.insert(asRead.end(), bytes, bytes + kBlockSize);
  }
  applyCodes();
  std::size_t kept = 0;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] == 0) continue;
    for (std::size_t i = 0; i < kBlockSize; ++i, ++kept) {
      const std::size_t offset = block * kBlockSize + i;
      if (asRead[kept] != appState.memoryImage[offset]) {
        changes.push_back({static_cast<std::uint32_t>(kConsoleMemoryBase + offset), asRead[kept],
                           appState.memoryImage[offset]});
      }
    }
  }
  return read;
}
