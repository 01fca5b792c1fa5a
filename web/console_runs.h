// The workbench's runs on the console, as bodies for the run queue: each holds the adapter for
// its conversations, reports its blocks and stops between conversations when cancelled. They
// run on the queue's thread only, one at a time, and use the process's one memory image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memory_tools/block_range.h"
#include "memory_tools/search_session.h"
#include "web/run_queue.h"

class ObservedPort;

// What every run needs: the port text as the Adapter part holds it, and the observed port the
// session installed (its conversations are the progress).
struct ConsoleRunSetting {
  std::string portText;
  ObservedPort* port = nullptr;
};

// The start-up check: {"status": TEXT} with "OK" or the status text; Failed only when the
// port could not be held.
RunOutcome runAdapterCheck(const ConsoleRunSetting& setting, RunControl& control);

// Reads the range: its bytes as data, {"address","length","hex"} with hex only up to 64 KiB.
RunOutcome runMemoryRead(const ConsoleRunSetting& setting, MemoryRange range, RunControl& control);

// Writes the bytes at range.offset with read-back verify (as upload and poke do).
RunOutcome runMemoryWrite(const ConsoleRunSetting& setting, MemoryRange range,
                          const std::vector<std::uint8_t>& bytes, RunControl& control);

// search new over the range; the session replaces the file at sessionPath (a file that is
// not a session is left alone and the run fails).
RunOutcome runSearchNew(const ConsoleRunSetting& setting, const std::string& sessionPath,
                        SearchValueType type, MemoryRange range, RunControl& control);

// search next; valueText as the CLI's VALUE (null when the test takes none).
RunOutcome runSearchNext(const ConsoleRunSetting& setting, const std::string& sessionPath,
                         SearchTest test, const std::string* valueText, SearchBaseline baseline,
                         RunControl& control);

// The current values of the candidates, reading only their blocks, when at most `limit` are
// left; the session file is not changed.
RunOutcome runCandidateRefresh(const ConsoleRunSetting& setting, const std::string& sessionPath,
                               std::uint32_t limit, RunControl& control);
