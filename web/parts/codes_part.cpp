// The Codes part's routes, its repeat and its runs.
#include "web/parts/codes_part.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "code_list/code_interpreter.h"
#include "code_list/exact_code_run.h"
#include "common/app_state.h"
#include "console_access/exact_code_set.h"
#include "console_access/memory_access.h"
#include "console_access/span_access.h"
#include "web/frame/api_fields.h"
#include "web/frame/api_replies.h"

using nlohmann::json;

namespace {

// Each cheat's codes applied alone to the blocks as read, the bytes they change noted, and
// the image put back; then the whole text planned again, so that the run goes on as planned.
void noteFirstApplications(const std::string& codeText, std::vector<FirstApplication>& cheats) {
  const std::vector<std::uint8_t> asRead(appState.memoryImage,
                                         appState.memoryImage + kMemoryImageSize);
  for (FirstApplication& cheat : cheats) {
    planCodeSet(cheat.codeText.c_str());
    applyCodes();
    cheat.changes.clear();
    for (std::size_t offset = 0; offset < kMemoryImageSize; ++offset) {
      if (appState.memoryImage[offset] != asRead[offset]) {
        cheat.changes.push_back({static_cast<std::uint32_t>(kConsoleMemoryBase + offset),
                                 asRead[offset], appState.memoryImage[offset]});
      }
    }
    std::copy(asRead.begin(), asRead.end(), appState.memoryImage);
  }
  planCodeSet(codeText.c_str());
}

// Each cheat's records, as its own code text parses; the table is left to the next plan.
std::vector<std::vector<CodeRecord>> recordsOfCheats(const std::vector<FirstApplication>& cheats) {
  std::vector<std::vector<CodeRecord>> records;
  for (const FirstApplication& cheat : cheats) {
    planCodeSet(cheat.codeText.c_str());
    const std::span<const CodeRecord> table = codeTableRecords();
    records.emplace_back(table.begin(), table.end());
  }
  return records;
}

// Each cheat's codes run alone over the bytes as read (which hold every byte they touch),
// the bytes they change noted.
void noteExactFirstApplications(const std::vector<std::vector<CodeRecord>>& records,
                                const std::vector<ImageByte>& asRead,
                                std::vector<FirstApplication>& cheats) {
  for (std::size_t i = 0; i < cheats.size(); ++i) {
    cheats[i].changes.clear();
    for (const ImageChange& change : changesOfRecords(records[i], asRead)) {
      cheats[i].changes.push_back(
          {kConsoleMemoryBase + change.offset, change.before, change.after});
    }
  }
}

RunOutcome runExactCodesOfText(const ConsoleRunSetting& setting, const std::string& codeText,
                               std::vector<FirstApplication>* firstApplications,
                               RunControl& control) {
  RunEvents events(control);
  CodeSetPlan plan{};
  ExactCodeSetResult result;
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    // A cheat not backed up yet has every byte its codes touch read in the same pass, so that
    // what it changes is known as it was; later runs read only what the codes look at.
    std::vector<std::vector<CodeRecord>> cheatRecords;
    std::vector<std::uint32_t> alsoRead;
    if (firstApplications != nullptr) {
      cheatRecords = recordsOfCheats(*firstApplications);
      for (const std::vector<CodeRecord>& records : cheatRecords) {
        const std::vector<std::uint32_t> touched = bytesRecordsTouch(records);
        alsoRead.insert(alsoRead.end(), touched.begin(), touched.end());
      }
    }
    // Planned inside the hold, as the whole-block run: the parse fills appState's table.
    plan = planCodeSet(codeText.c_str());
    const ConsoleOutcome applied =
        runExactCodeSet(run, codeTableRecords(), CodeSetWrite::Plain, result, alsoRead);
    if (applied.ok() && firstApplications != nullptr) {
      noteExactFirstApplications(cheatRecords, result.read, *firstApplications);
    }
    return applied;
  });
  if (!outcome.ok()) return notDone("apply", outcome);
  return doneRun({{"records", plan.records},
                  {"bytesRead", result.read.size()},
                  {"bytesWritten", result.writes.size()}});
}

RunOutcome runCodeSetOfText(const ConsoleRunSetting& setting, const std::string& codeText,
                            std::vector<FirstApplication>* firstApplications, RunControl& control) {
  RunEvents events(control);
  CodeSetPlan plan{};
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    // Planned inside the hold: the parse fills appState's table and block map, which only
    // this thread's runs use.
    plan = planCodeSet(codeText.c_str());
    if (firstApplications == nullptr || firstApplications->empty()) return runPlannedCodeSet(run);
    return runPlannedCodeSet(run, [&] {
      noteFirstApplications(codeText, *firstApplications);
      return true;
    });
  });
  if (!outcome.ok()) return notDone("apply", outcome);
  return doneRun({{"records", plan.records}, {"blocks", plan.blocks}});
}

}  // namespace

CodesPart::CodesPart(PartContext context)
    : context_(std::move(context)), repeat_(context_.runs, [this] { return submitApply(true); }) {}

void CodesPart::addRoutes(RouteTable& routes) {
  routes.add("GET", "codes", [this](const ApiRequest&) { return list(); });
  routes.add("POST", "codes", [this](const ApiRequest& request) { return replace(request); });
  routes.add("POST", "codes/add", [this](const ApiRequest& request) { return add(request); });
  routes.add("POST", "codes/open", [this](const ApiRequest& request) { return open(request); });
  routes.add("GET", "codes/file", [this](const ApiRequest& request) { return file(request); });
  routes.add("POST", "codes/apply", [this](const ApiRequest&) { return applyOnce(); });
  routes.add("POST", "codes/repeat", [this](const ApiRequest& request) { return repeat(request); });
  routes.add("POST", "codes/restore", [this](const ApiRequest& request) {
    return setSwitch(request, "restore", restoreOnSwitchOff_);
  });
  routes.add("POST", "codes/whole-blocks", [this](const ApiRequest& request) {
    return setSwitch(request, "wholeBlocks", wholeBlocks_);
  });
}

void CodesPart::stop() {
  repeat_.repeatEvery(std::chrono::milliseconds(0));
}

json CodesPart::repeatJson() const {
  const RepeatedRun::Status status = repeat_.status();
  return {{"every", static_cast<double>(status.period.count()) / 1000},
          {"applied", status.applied},
          {"lastResult", status.lastResult},
          {"restoreOnSwitchOff", restoreOnSwitchOff_},
          {"wholeBlocks", wholeBlocks_}};
}

json CodesPart::listJson(std::optional<std::uint64_t> restoreRun) {
  json value = codes_.toJson();
  value["repeat"] = repeatJson();
  value["restoreRun"] = runJsonOrNull(context_.runs, restoreRun);
  return value;
}

HttpReply CodesPart::list() {
  const std::lock_guard lock(mutex_);
  return jsonReply(listJson(std::nullopt));
}

HttpReply CodesPart::replace(const ApiRequest& request) {
  json body;
  std::string error;
  std::uint64_t revision = 0;
  if (!readListReplacement(request.body(), "cheats", body, revision, error)) {
    return badRequest(error);
  }
  const std::lock_guard lock(mutex_);
  // Made on a list another tab has changed since: refused whole, never merged.
  if (revision != codes_.revision()) return staleListReply(listJson(std::nullopt), "codes");
  const std::vector<std::string> before = codes_.enabledCheatTexts();
  if (!codes_.replace(body["cheats"], error)) return badRequest(error);
  const std::vector<std::string> after = codes_.enabledCheatTexts();
  std::vector<std::string> switchedOff;
  for (const std::string& text : before) {
    if (std::find(after.begin(), after.end(), text) == after.end()) switchedOff.push_back(text);
  }
  return jsonReply(listJson(submitRestore(switchedOff)));
}

HttpReply CodesPart::add(const ApiRequest& request) {
  json body;
  std::string error;
  if (!parseJsonObject(request.body(), body, error)) return badRequest(error);
  if (!body.contains("cheat")) return badRequest("cheat: missing");
  const std::lock_guard lock(mutex_);
  if (!codes_.add(body["cheat"], error)) return badRequest(error);
  return jsonReply(listJson(std::nullopt));
}

std::optional<std::uint64_t> CodesPart::submitRestore(const std::vector<std::string>& switchedOff) {
  std::vector<std::string> kept;
  for (const std::string& text : switchedOff) {
    // Without the restore a cheat switched on again is backed up afresh.
    if (!restoreOnSwitchOff_) backups_.erase(text);
    if (restoreOnSwitchOff_ && repeat_.status().period.count() > 0) kept.push_back(text);
  }
  if (kept.empty()) return std::nullopt;
  return context_.runs.submit(
      "codes-restore", [this, setting = context_.runSetting(), kept](RunControl& control) {
        std::vector<ByteChange> bytes;
        {
          const std::lock_guard lock(mutex_);
          const std::vector<std::string> enabled = codes_.enabledCheatTexts();
          // A byte that a cheat still on writes stays as that cheat has it.
          std::set<std::uint32_t> taken;
          for (const std::string& text : enabled) {
            const auto backup = backups_.find(text);
            if (backup == backups_.end()) continue;
            for (const ByteChange& byte : backup->second) taken.insert(byte.address);
          }
          for (const std::string& text : kept) {
            if (std::find(enabled.begin(), enabled.end(), text) != enabled.end()) continue;
            const auto backup = backups_.find(text);
            if (backup == backups_.end()) continue;
            for (const ByteChange& byte : backup->second) {
              if (taken.insert(byte.address).second) bytes.push_back(byte);
            }
            backups_.erase(backup);
          }
        }
        return runRestoreBytes(setting, bytes, control);
      });
}

HttpReply CodesPart::open(const ApiRequest& request) {
  const auto name = request.query.find("name");
  const std::lock_guard lock(mutex_);
  const std::string summary =
      codes_.open(request.body(), name == request.query.end() ? std::string() : name->second);
  // The opened list's cheats have not been applied yet.
  backups_.clear();
  json value = listJson(std::nullopt);
  value["summary"] = summary;
  return jsonReply(value);
}

HttpReply CodesPart::file(const ApiRequest& request) {
  const auto format = request.query.find("format");
  const std::string wanted = format == request.query.end() ? "code" : format->second;
  const std::lock_guard lock(mutex_);
  const std::string base = codes_.fileName().substr(0, codes_.fileName().rfind('.'));
  if (wanted == "code") {
    return fileReply(codes_.codeFile(), "application/octet-stream", base + ".cod");
  }
  const auto emulator = cheatListFormatNamed(wanted);
  if (emulator &&
      (*emulator == CheatListFormat::RetroArch || *emulator == CheatListFormat::DuckStation)) {
    return fileReply(codes_.emulatorList(*emulator), "application/octet-stream",
                     base + "-" + wanted + ".cht");
  }
  return badRequest("format: '" + wanted + "' is not code, retroarch or duckstation");
}

std::uint64_t CodesPart::submitApply(bool repeating) {
  // Queued under the lock, so that a switch-off's restore queues before or after this run
  // exactly as its list is before or after the switch.
  const std::lock_guard lock(mutex_);
  auto firstApplications = std::make_shared<std::vector<FirstApplication>>();
  if (repeating) {
    for (std::string& cheat : codes_.enabledCheatTexts()) {
      if (backups_.count(cheat) == 0) firstApplications->push_back({std::move(cheat), {}});
    }
  }
  const CodesApply way = wholeBlocks_ ? CodesApply::WholeBlocks : CodesApply::Exact;
  return context_.runs.submit(
      "codes-apply", [this, setting = context_.runSetting(), text = codes_.codeFile(), way,
                      firstApplications](RunControl& control) {
        RunOutcome outcome = runCodesOfText(setting, text, way, firstApplications.get(), control);
        if (outcome.state == RunState::Done && !firstApplications->empty()) {
          const std::lock_guard recording(mutex_);
          // The repeat may have been stopped meanwhile, and its backups dropped with it.
          if (repeat_.status().period.count() > 0) {
            for (FirstApplication& cheat : *firstApplications) {
              backups_.emplace(std::move(cheat.codeText), std::move(cheat.changes));
            }
          }
        }
        return outcome;
      });
}

HttpReply CodesPart::applyOnce() {
  return runAccepted(context_.runs, submitApply(false));
}

HttpReply CodesPart::repeat(const ApiRequest& request) {
  std::chrono::milliseconds period{0};
  std::string error;
  if (!readRepeatPeriod(request.body(), period, error)) return badRequest(error);
  repeat_.repeatEvery(period);
  const std::lock_guard lock(mutex_);
  // The backups belong to one repeating: stopped, the memory is the cheats' now.
  if (period.count() == 0) backups_.clear();
  return jsonReply(repeatJson());
}

HttpReply CodesPart::setSwitch(const ApiRequest& request, const char* field, bool& setting) {
  json body;
  std::string error;
  bool value = false;
  if (!parseJsonObject(request.body(), body, error)) return badRequest(error);
  if (!body.contains(field)) return badRequest(std::string(field) + ": missing");
  if (!readBoolField(body, field, false, value, error)) return badRequest(error);
  const std::lock_guard lock(mutex_);
  // The next apply queued takes the switches as they are then; one queued already goes its way.
  setting = value;
  return jsonReply(repeatJson());
}

RunOutcome runCodesOfText(const ConsoleRunSetting& setting, const std::string& codeText,
                          CodesApply way, std::vector<FirstApplication>* firstApplications,
                          RunControl& control) {
  if (way == CodesApply::Exact) {
    return runExactCodesOfText(setting, codeText, firstApplications, control);
  }
  return runCodeSetOfText(setting, codeText, firstApplications, control);
}

RunOutcome runRestoreBytes(const ConsoleRunSetting& setting, const std::vector<ByteChange>& bytes,
                           RunControl& control) {
  // Exactly those bytes go back, written and read back; nothing around them is read or
  // written, so the game's bytes beside them stay as the game left them.
  BlockSet blocks;
  SpanSet spans;
  std::vector<std::uint8_t> image(kMemoryImageSize);
  for (const ByteChange& byte : bytes) {
    const std::uint32_t offset = byte.address - kConsoleMemoryBase;
    blocks.set(offset / kBlockSize);
    spans.add({offset, 1});
    image[offset] = byte.before;
  }
  if (blocks.none()) return doneRun({{"bytes", 0}, {"blocks", 0}});
  RunEvents events(control);
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    return writeSpansVerified(run, spans, image);
  });
  if (!outcome.ok()) return notDone("restore", outcome);
  return doneRun({{"bytes", bytes.size()}, {"blocks", blocks.count()}});
}
