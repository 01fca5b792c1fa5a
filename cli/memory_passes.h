// The memory tools' block passes, run the way every adapter command runs its passes (the
// progress line, the failing block named), and the exit status of a write that is read back.
#pragma once

#include "cli/adapter_passes.h"
#include "memory_tools/block_range.h"

// The read, write and read-back ("verify") passes of `command`.
BlockPassRunner commandBlockPasses(const char* command, AdapterSession& session,
                                   Progress& progress);

// kExitOk for a write that read back as written; the failed pass's exit status; or, after a
// message that names the first byte that did not take, kExitVerifyFailed.
int verifiedWriteExitStatus(const char* command, const AdapterSession& session,
                            const WriteOutcome& outcome);
