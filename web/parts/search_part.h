// The Search part: search new, next and undo on the session file the terminal's `search` uses,
// so the page and the terminal can take turns; the candidates a page at a time, their current
// values, and the codes that write one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "memory_tools/block_range.h"
#include "memory_tools/search_session.h"
#include "web/frame/workbench_part.h"
#include "web/parts/candidate_pages.h"

class SearchPart : public WorkbenchPart {
 public:
  explicit SearchPart(PartContext context);
  ~SearchPart() override;
  void addRoutes(RouteTable& routes) override;

 private:
  HttpReply summary();
  HttpReply startSearch(const ApiRequest& request);
  HttpReply nextStep(const ApiRequest& request);
  HttpReply undo();
  HttpReply candidates(const ApiRequest& request);
  HttpReply refresh();
  HttpReply codes(const ApiRequest& request);
  HttpReply submit(const char* kind, RunBody body);
  // The session file as it is now (read again when it changed on disk), or the reason why
  // there is none. Holds mutex_.
  bool currentSearch(std::string& error, int& status);

  PartContext context_;
  std::mutex mutex_;  // search_
  struct LoadedSearch;
  std::unique_ptr<LoadedSearch> search_;
};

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
