// The console's code in the workbench: a listing of bytes a read got (the Memory part's code
// view), and "who writes this?", the reference scan of all of memory for one value with a nop
// patch per load and store, on the search session's first scan when it holds all of memory,
// else on the last full read, else on a full read made for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "web/frame/workbench_part.h"
#include "web/parts/last_reads.h"

class CodePart : public WorkbenchPart {
 public:
  CodePart(PartContext context, std::shared_ptr<LastReads> reads)
      : context_(std::move(context)), reads_(std::move(reads)) {}
  void addRoutes(RouteTable& routes) override;

 private:
  HttpReply listing(const ApiRequest& request);
  HttpReply xref(const ApiRequest& request);

  PartContext context_;
  std::shared_ptr<LastReads> reads_;
};

// What xref scans and where it comes from.
struct XrefRequest {
  std::uint32_t address = 0;
  unsigned bits = 8;
  bool readAgain = false;  // a full read even when the last one is kept
};

// The scan for the value on the first of: the session file's first scan of all of memory, the
// last full read (unless readAgain), a full read made now (kept as the last full read).
RunOutcome runXref(const ConsoleRunSetting& setting, const std::string& sessionPath,
                   LastReads& reads, const XrefRequest& request, RunControl& control);
