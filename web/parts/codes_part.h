// The Codes part: the list of cheats the user opened and edits, applied once or repeated every N
// seconds (AUTORUN's equivalent), the bytes a cheat switched off gave back when asked, and the
// list saved as a code file or another tool's list.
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
  HttpReply restoreSetting(const ApiRequest& request);
  // GET codes' answer, with the run a switch-off queued (or null). Holds mutex_.
  nlohmann::json listJson(std::optional<std::uint64_t> restoreRun);
  nlohmann::json repeatJson() const;
  // Queues a codes-apply run of the list as it is now; a repeating one first notes, for each
  // cheat that is on and has no backup yet, the bytes it changes in the blocks as read.
  std::uint64_t submitApply(bool repeating);
  // Queues the putting back of the cheats switched off (by their texts), when the restore on
  // switch-off is set; the bytes are chosen when the run starts, after every apply before it.
  // Holds mutex_. Null when nothing is queued.
  std::optional<std::uint64_t> submitRestore(const std::vector<std::string>& switchedOff);

  PartContext context_;
  std::mutex mutex_;  // the members below
  CodeListState codes_;
  bool restoreOnSwitchOff_ = false;
  // Per cheat that is on (by its text), the bytes it changed as they were before its first
  // application in the repeating run; kept while the repeat goes.
  std::map<std::string, std::vector<ByteChange>> backups_;
  RepeatedRun repeat_;
};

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
