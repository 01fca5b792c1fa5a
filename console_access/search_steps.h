// A code search over the console, one step per call: start scans a range, next reads only the
// bytes of the candidates still standing and keeps those where the condition holds, undo takes a
// step back, and the session is loaded from and saved to its file between runs. Each scan is
// one held run of the session.
#pragma once

#include <optional>
#include <string>

#include "console_access/console_session.h"
#include "console_access/span_access.h"
#include "memory_tools/block_range.h"
#include "memory_tools/saved_file.h"
#include "memory_tools/search_session.h"

// The bytes of the candidates still standing, what a step reads.
SpanSet candidateSpans(const SearchSession& session);

class SearchSteps {
 public:
  // The session in the file at `path`. SavedFileCheck::Ok; otherwise why not, with the
  // reason in `error`, and the session held before (if any) kept.
  SavedFileCheck load(const std::string& path, std::string& error);
  // Writes the session to `path`. False, with the reason in `error`, when it cannot be
  // written (the file is then as it was); also false without a session.
  bool save(const std::string& path, std::string& error) const;

  // A new search over `range`: its bytes read in one held run and every aligned address of
  // the type inside it a candidate (with a first test, only those whose value passes it). Ok;
  // otherwise the run's outcome and the session held before (if any) kept.
  ConsoleOutcome start(ConsoleSession& console, ConsoleEvents& events, SearchValueType type,
                       MemoryRange range, std::optional<SearchCondition> firstTest = std::nullopt);
  // One step: the candidates' bytes read in one held run, and the candidates for
  // which `condition` holds against `baseline` kept. Ok with `result` filled in; otherwise
  // the run's outcome and the session unchanged. Needs a session.
  ConsoleOutcome next(ConsoleSession& console, ConsoleEvents& events,
                      const SearchCondition& condition, SearchBaseline baseline,
                      SearchStepResult& result);
  // Takes back the newest held step; false (nothing changed) when none is held or there is
  // no session.
  bool undo();

  bool hasSession() const { return session_.has_value(); }
  // The bytes the last start or next read (or was to read).
  std::uint64_t lastBytesRead() const { return lastBytesRead_; }
  // The session; only with hasSession().
  const SearchSession& session() const { return *session_; }

 private:
  std::optional<SearchSession> session_;
  std::uint64_t lastBytesRead_ = 0;
};
