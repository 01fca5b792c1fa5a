// The workbench's runs on the console, as bodies for the run queue, over the console layer:
// each is one held run (two for nothing), reports its blocks, and stops between conversations
// when cancelled, except once a write pass has begun. They run on the queue's thread only, one
// at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console_access/code_set_run.h"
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

// A cheat of a repeating CODE SET that has no backup yet: its code lines as a code text and,
// once the run has read its blocks, every byte its codes alone change there (the console
// address, the byte as read and as the codes leave it).
struct FirstApplication {
  std::string codeText;
  std::vector<ByteChange> changes;
};

// CODE SET of the code text, as the window's CODE SET runs it on the same text:
// {"records", "blocks"}; a failure in the CLI's words. After the read pass, before the codes
// are applied, each of `firstApplications` (may be null) gets its changes against the blocks
// as read; they are only good when the run is done.
RunOutcome runCodeSetOfText(const ConsoleRunSetting& setting, const std::string& codeText,
                            std::vector<FirstApplication>* firstApplications, RunControl& control);

// Puts back `bytes` (each at its console address as `before`) with one verified write of the
// blocks that hold them: the blocks are read, the bytes put in, and only those blocks written
// and read back. {"bytes", "blocks"}; nothing to put back is done without a conversation.
RunOutcome runRestoreBytes(const ConsoleRunSetting& setting, const std::vector<ByteChange>& bytes,
                           RunControl& control);

// One watch period: the entries' blocks read into `image` (kMemoryImageSize, kept between
// periods), frozen values put back where they do not hold, only those blocks written and read
// back. {"blocksRead", "blocksWritten"}, with the values in `period`.
RunOutcome runWatchPeriodOf(const ConsoleRunSetting& setting,
                            const std::vector<WatchEntry>& entries,
                            std::vector<std::uint8_t>& image, WatchPeriod& period,
                            RunControl& control);
