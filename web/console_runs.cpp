// The console runs of the workbench over the memory tools' block passes and the link.
#include "web/console_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "adapter_link/adapter_check.h"
#include "adapter_link/image_transfer.h"
#include "adapter_link/nibble_link.h"
#include "cli/argument_values.h"
#include "cli/observed_port.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "common/status_text.h"
#include "memory_tools/search_session_file.h"
#include "web/candidate_pages.h"

using nlohmann::json;

namespace {

// A cancel is looked at after this many block conversations of a pass: each stretch is one
// pass of the link, so a cancel never cuts a conversation short.
constexpr std::size_t kBlocksBetweenCancelLooks = 32;
// How often a run that waits for another program's run looks again (and at a cancel).
constexpr std::uint32_t kPortWaitSliceMilliseconds = 200;

RunOutcome failed(std::string message) {
  return {RunState::Failed, "", "", std::move(message)};
}

RunOutcome cancelled() {
  return {RunState::Cancelled, "", "", ""};
}

RunOutcome done(const json& result, std::string data = {}) {
  return {RunState::Done, result.dump(), std::move(data), ""};
}

std::string hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

std::uint32_t markedBlocks() {
  std::uint32_t count = 0;
  for (const std::uint8_t mark : appState.dirtyBlockMap) count += mark != 0 ? 1u : 0u;
  return count;
}

// The adapter held for one run, as every run holds it; while another program keeps it, the
// run waits (and says so) until that ends or the run is cancelled.
class HeldRun {
 public:
  HeldRun(const ConsoleRunSetting& setting, RunControl& control) : control_(control) {
    std::strncpy(appState.portText, setting.portText.c_str(), kPortTextSize - 1);
    appState.portText[kPortTextSize - 1] = '\0';
    appState.portBase = readNumberText(appState.portText, 16);
    for (;;) {
      use_.emplace(appState.portBase, kPortWaitSliceMilliseconds);
      if (use_->held() || control.cancelRequested()) break;
      use_.reset();
      control.waitingForPort(true);
    }
    control.waitingForPort(false);
  }
  bool held() const { return use_->held(); }

 private:
  RunControl& control_;
  std::optional<ExclusivePortUse> use_;
};

// A pass over the marked blocks, counted for the progress, in stretches with a look at the
// cancel between them. Returns the pass's status; `stopped` tells a cancel taken before the
// pass ended (the blocks done so far are in the image, the others are not).
struct PassCounter {
  RunControl& control;
  std::uint32_t done = 0;
  std::uint32_t total = 0;
  std::uint32_t failedBlock = 0;  // console address of the block that failed
  bool stopped = false;
  // Once a write has begun the run goes on to its end, so that memory is never left half
  // written by a cancel.
  bool cancellable = true;

  StatusCode run(StatusCode (*pass)(PassFailureHandler)) {
    std::uint8_t marked[kBlockCount];
    std::memcpy(marked, appState.dirtyBlockMap, sizeof marked);
    StatusCode status = kStatusOk;
    std::size_t block = 0;
    while (block < kBlockCount && status == kStatusOk) {
      if (cancellable && control.cancelRequested()) {
        stopped = true;
        break;
      }
      std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
      std::size_t first = kBlockCount;
      std::size_t taken = 0;
      for (; block < kBlockCount && taken < kBlocksBetweenCancelLooks; ++block) {
        if (marked[block] == 0) continue;
        if (first == kBlockCount) first = block;
        appState.dirtyBlockMap[block] = 1;
        ++taken;
      }
      if (taken == 0) break;
      status = pass(nullptr);
      if (status != kStatusOk) {
        // The pass stops at its failing block; the ones before it in this stretch are done.
        failedBlock = firstFailing(first);
      }
      done += static_cast<std::uint32_t>(taken);
      control.blocksDone(done, total);
    }
    std::memcpy(appState.dirtyBlockMap, marked, sizeof marked);
    return status;
  }

  // Without the conversation count a failing block is known only to lie in its stretch; the
  // stretch's first block is named.
  static std::uint32_t firstFailing(std::size_t first) {
    return kConsoleMemoryBase + static_cast<std::uint32_t>(first * kBlockSize);
  }
};

std::string passFailure(const char* command, const char* pass, const PassCounter& counter,
                        StatusCode status) {
  const char* text = statusText(status);
  return std::string(command) + ": " + pass + " pass, block " + hex8(counter.failedBlock) + ": " +
         (text != nullptr ? text : "failed");
}

}  // namespace

RunOutcome runAdapterCheck(const ConsoleRunSetting& setting, RunControl& control) {
  const HeldRun held(setting, control);
  if (!held.held()) return cancelled();
  selectPort(appState.portBase);
  std::int32_t answer = 0;
  const StatusCode status = checkAdapterResponds(&answer);
  const char* text = statusText(status);
  const std::string reason = setting.port != nullptr ? setting.port->failureReason() : "";
  return done({{"ok", status == kStatusOk},
               {"status", status == kStatusOk ? "OK" : (text != nullptr ? text : "")},
               {"portReason", reason}});
}

RunOutcome runMemoryRead(const ConsoleRunSetting& setting, MemoryRange range, RunControl& control) {
  const HeldRun held(setting, control);
  if (!held.held()) return cancelled();
  markRangeBlocks(range);
  PassCounter counter{control, 0, markedBlocks()};
  const StatusCode status = counter.run(readDirtyBlocks);
  if (counter.stopped) return cancelled();
  if (status != kStatusOk) return failed(passFailure("memory read", "read", counter, status));
  std::string bytes(reinterpret_cast<const char*>(appState.memoryImage + range.offset),
                    range.length);
  json result = {{"address", hex8(kConsoleMemoryBase + range.offset)}, {"length", range.length}};
  if (range.length <= 0x10000) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
      hex += kDigits[static_cast<unsigned char>(byte) >> 4];
      hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
    }
    result["hex"] = hex;
  }
  return done(result, std::move(bytes));
}

RunOutcome runMemoryWrite(const ConsoleRunSetting& setting, MemoryRange range,
                          const std::vector<std::uint8_t>& bytes, RunControl& control) {
  const HeldRun held(setting, control);
  if (!held.held()) return cancelled();
  // Blocks: the partly covered ones read, then all of them written and read back.
  markRangeBlocks(range);
  const std::uint32_t covered = markedBlocks();
  const std::uint32_t firstPart = range.offset % kBlockSize != 0 ? 1u : 0u;
  const std::uint32_t lastPart = (range.offset + range.length) % kBlockSize != 0 ? 1u : 0u;
  PassCounter counter{control, 0, std::min(covered, firstPart + lastPart) + 2 * covered};
  const char* passName = "read";
  const BlockPassRunner passes = [&](BlockPass pass) {
    switch (pass) {
      case BlockPass::Read:
        passName = "read";
        return counter.run(readDirtyBlocks);
      case BlockPass::Write:
        passName = "write";
        counter.cancellable = false;
        return counter.run(writeDirtyBlocks);
      case BlockPass::ReadBack:
        break;
    }
    passName = "verify";
    return counter.run(readDirtyBlocks);
  };
  const WriteOutcome outcome = writeRange(passes, range, bytes.data());
  if (counter.stopped) return cancelled();
  if (outcome.status != kStatusOk) {
    return failed(passFailure("memory write", passName, counter, outcome.status));
  }
  if (!outcome.matches) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "memory write: verify failed at %08X: wrote %02X, read back %02X",
                  static_cast<unsigned>(kConsoleMemoryBase + outcome.firstDifference),
                  static_cast<unsigned>(outcome.wrote), static_cast<unsigned>(outcome.readBack));
    return failed(text);
  }
  return done({{"address", hex8(kConsoleMemoryBase + range.offset)},
               {"length", range.length},
               {"blocks", covered}});
}

namespace {

std::string sessionLoadFailure(const char* command, const std::string& path, SavedFileCheck check,
                               const std::string& error) {
  switch (check) {
    case SavedFileCheck::Ok:
      return "";
    case SavedFileCheck::CannotOpen:
      return std::string(command) + ": " + error + " (a search begins with 'search new')";
    case SavedFileCheck::NotOurs:
      return std::string(command) + ": " + path + " is not a search session";
    case SavedFileCheck::OtherVersion:
    case SavedFileCheck::Damaged:
      break;
  }
  return std::string(command) + ": " + error;
}

// Reads the marked blocks for a search run; an empty text when done, else the outcome.
std::optional<RunOutcome> readForSearch(const char* command, RunControl& control) {
  PassCounter counter{control, 0, markedBlocks()};
  const StatusCode status = counter.run(readDirtyBlocks);
  if (counter.stopped) return cancelled();
  if (status != kStatusOk) return failed(passFailure(command, "read", counter, status));
  return std::nullopt;
}

}  // namespace

RunOutcome runSearchNew(const ConsoleRunSetting& setting, const std::string& sessionPath,
                        SearchValueType type, MemoryRange range, RunControl& control) {
  std::optional<SearchSession> old;
  std::string error;
  if (std::filesystem::exists(sessionPath) &&
      loadSearchSession(sessionPath, old, error) == SavedFileCheck::NotOurs) {
    return failed("search new: " + sessionPath + " is not a search session; it is left as it is");
  }
  old.reset();
  const HeldRun held(setting, control);
  if (!held.held()) return cancelled();
  markRangeBlocks(range);
  if (auto stopped = readForSearch("search new", control)) return *stopped;
  const SearchSession session(type, range.offset, range.length, appState.memoryImage);
  if (!saveSearchSession(sessionPath, session, error)) return failed("search new: " + error);
  return done({{"candidates", session.candidateCount()}, {"blocksRead", markedBlocks()}});
}

RunOutcome runSearchNext(const ConsoleRunSetting& setting, const std::string& sessionPath,
                         SearchTest test, const std::string* valueText, SearchBaseline baseline,
                         RunControl& control) {
  std::optional<SearchSession> session;
  std::string error;
  const SavedFileCheck check = loadSearchSession(sessionPath, session, error);
  if (check != SavedFileCheck::Ok) {
    return failed(sessionLoadFailure("search next", sessionPath, check, error));
  }
  SearchCondition condition{test, 0};
  if (valueText != nullptr) {
    const SearchValueType type = session->valueType();
    if (!readAccessValue("search next: VALUE", valueText->c_str(), type.bytes * 8, type.isSigned,
                         condition.value, error)) {
      return failed(error);
    }
  }
  const HeldRun held(setting, control);
  if (!held.held()) return cancelled();
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    appState.dirtyBlockMap[block] = session->blockHoldsCandidate(block) ? 1 : 0;
  }
  if (auto stopped = readForSearch("search next", control)) return *stopped;
  const SearchStepResult result = session->step(condition, baseline, appState.memoryImage);
  if (!saveSearchSession(sessionPath, *session, error)) return failed("search next: " + error);
  return done({{"candidates", result.candidatesLeft}, {"blocksRead", result.blocksCompared}});
}

RunOutcome runCandidateRefresh(const ConsoleRunSetting& setting, const std::string& sessionPath,
                               std::uint32_t limit, RunControl& control) {
  std::optional<SearchSession> session;
  std::string error;
  const SavedFileCheck check = loadSearchSession(sessionPath, session, error);
  if (check != SavedFileCheck::Ok) {
    return failed(sessionLoadFailure("search refresh", sessionPath, check, error));
  }
  if (session->candidateCount() > limit) {
    return failed("search refresh: " + std::to_string(session->candidateCount()) +
                  " candidates; values refresh while at most " + std::to_string(limit) +
                  " are left");
  }
  const HeldRun held(setting, control);
  if (!held.held()) return cancelled();
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    appState.dirtyBlockMap[block] = session->blockHoldsCandidate(block) ? 1 : 0;
  }
  if (auto stopped = readForSearch("search refresh", control)) return *stopped;
  const SearchValueType type = session->valueType();
  json values = json::object();
  session->forEachCandidate([&](const SearchCandidate& candidate) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < type.bytes; ++i) {
      value |= static_cast<std::uint32_t>(appState.memoryImage[candidate.offset + i]) << (8 * i);
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%0*X", static_cast<int>(type.bytes * 2),
                  static_cast<unsigned>(value));
    values[hex8(kConsoleMemoryBase + candidate.offset)] = {
        {"current", candidateNumber(value, type)}, {"hex", hex}};
    return true;
  });
  return done({{"values", values}, {"blocksRead", markedBlocks()}});
}
