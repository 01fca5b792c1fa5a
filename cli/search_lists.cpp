// search list: the candidates as lines (address, values in decimal and hex), as the codes that
// write each one's value (a code file), or as watch-list entries.
#include <cstdio>
#include <optional>
#include <string>

#include "cheat_lists/cheat_name_line.h"
#include "cli/cli_messages.h"
#include "cli/search_arguments.h"
#include "cli/standard_streams.h"
#include "common/number_text.h"
#include "memory_tools/search_listing.h"
#include "memory_tools/value_text.h"
#include "memory_tools/watch_list.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Prints the candidates of a saved search on standard output in one of three forms. listCandidates
// loads the session, reads --value for the type stored there, sets up the stream and then walks
// the candidates up to the limit. It neither changes nor saves the session. The terminal check
// only decides whether plain lines get a header, so redirected output holds nothing but rows. The
// output is flushed before the remaining candidates are counted, so a failed write ends in an I/O
// status.
bool stdoutIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

}  // namespace

int listCandidates(const SearchArguments& search) {
  SearchSteps steps;
  const int loaded = loadSession("search list", search.sessionPath, steps);
  if (loaded != kExitOk) return loaded;
  const SearchSession& session = steps.session();
  const SearchValueType type = session.valueType();
  using ListForm = SearchArguments::ListForm;
  std::optional<std::uint32_t> listValue;
  if (search.listValueText != nullptr) {
    std::uint32_t value = 0;
    std::string error;
    // Read here and not with the command line, because the size and sign come from the session
    // file.
    if (!readValueText("search list: --value", search.listValueText, type.bytes * 8, type.isSigned,
                       value, error)) {
      message("%s", error.c_str());
      std::fprintf(stderr, "Try '%s search --help'.\n", kProgramName);
      return kExitUsage;
    }
    // Optional, so that "--value 0" differs from no --value: codes then write 0 instead of each
    // candidate's last value, and entries are frozen at 0.
    listValue = value;
  }
  // The code file's CR LF as they are, not widened again by the text mode.
  if (search.form == ListForm::Codes) useBinaryMode(stdout);
  if (search.form == ListForm::Lines && stdoutIsTerminal()) {
    std::puts(searchListHeader(type).c_str());
  }
  if (search.form == ListForm::Codes && search.name != nullptr) {
    std::fputs((cheatNameLine(search.name) + "\r\n").c_str(), stdout);
  }
  std::uint32_t shown = 0;
  session.forEachCandidate([&](const SearchCandidate& candidate) {
    // Tested before counting: with a limit of 2 and 5 candidates, the third call stops at shown ==
    // 2 and 3 are reported as more. A limit of 0 prints no candidate.
    if (shown == search.limit) return false;
    ++shown;
    switch (search.form) {
      case ListForm::Codes:
        // A code file as FILE READ reads it: CR LF after every line.
        for (const std::string& code :
             searchCodesFor(candidate.offset, listValue.value_or(candidate.last), type.bytes)) {
          std::fputs(code.c_str(), stdout);
          std::fputs("\r\n", stdout);
        }
        break;
      case ListForm::WatchEntries: {
        WatchEntry entry;
        entry.address = kConsoleMemoryBase + candidate.offset;
        entry.type = type;
        if (search.name != nullptr) entry.name = search.name;
        entry.frozenValue = listValue;
        std::puts(watchListLine(entry).c_str());
        break;
      }
      case ListForm::Lines:
        std::puts(searchListLine(candidate, type).c_str());
        break;
    }
    return true;
  });
  if (!flushStandardOutput("the candidates")) return kExitIoError;
  const auto more = static_cast<std::uint32_t>(session.candidateCount() - shown);
  if (more != 0) {
    note("search list: %u more candidate%s (--limit)", static_cast<unsigned>(more), plural(more));
  }
  return kExitOk;
}
