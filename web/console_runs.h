// The workbench's runs on the console, as bodies for the run queue, over the console layer:
// each is one held run (two for nothing), reports its blocks, and stops between conversations
// when cancelled, except once a write pass has begun. They run on the queue's thread only, one
// at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory_tools/block_range.h"
#include "memory_tools/search_session.h"
#include "web/run_queue.h"

class ConsoleSession;
struct WatchEntry;
struct WatchPeriod;

// What every run needs: the port text as the Adapter part holds it, and the console session
// the command opened.
struct ConsoleRunSetting {
  std::string portText;
  ConsoleSession* console = nullptr;
};

// The start-up check: {"ok", "status": "OK" or the status text, "portReason"}.
RunOutcome runAdapterCheck(const ConsoleRunSetting& setting, RunControl& control);

// Reads the range: its bytes as data, {"address","length","hex"} with hex only up to 64 KiB.
RunOutcome runMemoryRead(const ConsoleRunSetting& setting, MemoryRange range, RunControl& control);

// Writes the bytes at range.offset with read-back verify (as upload and poke do).
RunOutcome runMemoryWrite(const ConsoleRunSetting& setting, MemoryRange range,
                          const std::vector<std::uint8_t>& bytes, RunControl& control);

// search new over the range, with the first test when given; the session replaces the file at
// sessionPath (a file that is not a session is left alone and the run fails). Cancelled: the file
// is as it was.
RunOutcome runSearchNew(const ConsoleRunSetting& setting, const std::string& sessionPath,
                        SearchValueType type, MemoryRange range,
                        std::optional<SearchCondition> firstTest, RunControl& control);

// search next; valueText as the CLI's VALUE (null when the test takes none). Cancelled: the
// file is as it was.
RunOutcome runSearchNext(const ConsoleRunSetting& setting, const std::string& sessionPath,
                         SearchTest test, const std::string* valueText, SearchBaseline baseline,
                         RunControl& control);

// search undo, as a run so that it never lands between another step's read and its save.
RunOutcome runSearchUndo(const std::string& sessionPath, RunControl& control);

// The current values of the candidates, reading only their blocks, when at most `limit` are
// left: {"values": {ADDRESS: {"current", "hex"}}, "blocksRead"}. The session is not changed.
RunOutcome runCandidateRefresh(const ConsoleRunSetting& setting, const std::string& sessionPath,
                               std::uint32_t limit, RunControl& control);

// CODE SET of the code text, as the window's CODE SET runs it on the same text:
// {"records", "blocks"}; a failure in the CLI's words.
RunOutcome runCodeSetOfText(const ConsoleRunSetting& setting, const std::string& codeText,
                            RunControl& control);

// One watch period: the entries' blocks read into `image` (kMemoryImageSize, kept between
// periods), frozen values put back where they do not hold, only those blocks written and read
// back. {"blocksRead", "blocksWritten"}, with the values in `period`.
RunOutcome runWatchPeriodOf(const ConsoleRunSetting& setting,
                            const std::vector<WatchEntry>& entries,
                            std::vector<std::uint8_t>& image, WatchPeriod& period,
                            RunControl& control);
