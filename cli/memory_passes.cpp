// Block passes for the memory tools, with the adapter commands' progress and messages.
#include "cli/memory_passes.h"

#include "cli/cli_messages.h"
#include "common/app_state.h"

// The returned runner counts the dirty blocks afresh on every call and gives that count to runPass
// as the total, along with the transfer function and the verb of the pass. It holds references to
// the session and the progress and the bare command pointer, so all three must outlive it.
BlockPassRunner commandBlockPasses(const char* command, AdapterSession& session,
                                   Progress& progress) {
  return [command, &session, &progress](BlockPass pass) {
    const std::uint32_t blocks = countDirtyBlocks();
    switch (pass) {
      case BlockPass::Read:
        return runPass(command, "read", readDirtyBlocks, session, progress, blocks);
      case BlockPass::Write:
        return runPass(command, "write", writeDirtyBlocks, session, progress, blocks);
      case BlockPass::ReadBack:
        break;
    }
    return runPass(command, "verify", readDirtyBlocks, session, progress, blocks);
  };
}

int verifiedWriteExitStatus(const char* command, const AdapterSession& session,
                            const WriteOutcome& outcome) {
  // The status is settled first, so matches and firstDifference are looked at only after passes
  // that succeeded.
  if (outcome.status != kStatusOk) return failureExitStatus(session, outcome.status);
  if (outcome.matches) return kExitOk;
  message("%s: verify failed at %08X: wrote %02X, read back %02X", command,
          static_cast<unsigned>(kConsoleMemoryBase + outcome.firstDifference),
          static_cast<unsigned>(outcome.wrote), static_cast<unsigned>(outcome.readBack));
  return kExitVerifyFailed;
}
