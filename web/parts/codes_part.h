// The Codes part: the list of cheats the user opened and edits, applied once or repeated every N
// seconds (AUTORUN's equivalent), byte-exact or in whole blocks as the window's CODE SET, the
// bytes a cheat switched off gave back when asked, and the list saved as a code file or another
// tool's list.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console_access/code_set_run.h"
#include "web/frame/repeated_run.h"
#include "web/frame/workbench_part.h"
#include "web/parts/code_list_state.h"

class CodesPart : public WorkbenchPart {
 public:
  explicit CodesPart(PartContext context);
  void addRoutes(RouteTable& routes) override;
  void stop() override;

 private:
  HttpReply list();
  HttpReply replace(const ApiRequest& request);
  HttpReply add(const ApiRequest& request);
  HttpReply open(const ApiRequest& request);
  HttpReply file(const ApiRequest& request);
  HttpReply applyOnce();
  HttpReply repeat(const ApiRequest& request);
  // Sets one of the switches below from `{"FIELD": true}` or false; answers repeatJson().
  HttpReply setSwitch(const ApiRequest& request, const char* field, bool& setting);
  // GET codes' answer, with the run a switch-off queued (or null). Holds mutex_.
  nlohmann::json listJson(std::optional<std::uint64_t> restoreRun);
  nlohmann::json repeatJson() const;
  // Queues a codes-apply run of the list as it is now, the way set then; a repeating one
  // first notes, for each cheat that is on and has no backup yet, the bytes it changes in
  // memory as read.
  std::uint64_t submitApply(bool repeating);
  // Queues the putting back of the cheats switched off (by their texts), when the restore on
  // switch-off is set; the bytes are chosen when the run starts, after every apply before it.
  // Holds mutex_. Null when nothing is queued.
  std::optional<std::uint64_t> submitRestore(const std::vector<std::string>& switchedOff);

  PartContext context_;
  std::mutex mutex_;  // the members below
  CodeListState codes_;
  bool restoreOnSwitchOff_ = false;
  // Apply once and Repeat as the window's CODE SET: whole blocks read and written back. Off,
  // they read and write only the bytes the codes look at and write, so that a byte the game
  // changes meanwhile beside them is never put back.
  bool wholeBlocks_ = false;
  // Per cheat that is on (by its text), the bytes it changed as they were before its first
  // application in the repeating run; kept while the repeat goes.
  std::map<std::string, std::vector<ByteChange>> backups_;
  RepeatedRun repeat_;
};

// A cheat of a repeating apply that has no backup yet: its code lines as a code text and,
// once the run has read memory, every byte its codes alone change there (the console
// address, the byte as read and as the codes leave it).
struct FirstApplication {
  std::string codeText;
  std::vector<ByteChange> changes;
};

// How an apply moves memory.
enum class CodesApply {
  Exact,  // only the bytes the codes look at (and a first application's), only those they write
  WholeBlocks,  // as the window's CODE SET: every block the codes touch read and written back
};

// The code text applied once: byte-exact, {"records", "bytesRead", "bytesWritten"}, or in whole
// blocks as the window's CODE SET runs it on the same text, {"records", "blocks"}; a failure in
// the CLI's words. Each of `firstApplications` (may be null) gets its changes against memory as
// the run read it, before any code ran (the byte-exact run reads every byte such a cheat's codes
// touch for it); they are only good when the run is done.
RunOutcome runCodesOfText(const ConsoleRunSetting& setting, const std::string& codeText,
                          CodesApply way, std::vector<FirstApplication>* firstApplications,
                          RunControl& control);

// Puts back `bytes` (each at its console address as `before`) with one verified write of the
// blocks that hold them: the blocks are read, the bytes put in, and only those blocks written
// and read back. {"bytes", "blocks"}; nothing to put back is done without a conversation.
RunOutcome runRestoreBytes(const ConsoleRunSetting& setting, const std::vector<ByteChange>& bytes,
                           RunControl& control);
