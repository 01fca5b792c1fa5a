// What every code file that import writes must satisfy, for the suites of this folder and
// the fuzz target: lint finds nothing, and the parser reads exactly the codes of the cheats
// that are on, in order.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cheat_lists/cheat_list.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"
#include "memory_tools/code_lint.h"

// "80 0A1230 03E7", as zekucode-cli parse prints a record.
inline std::string recordText(const CodeRecord& record) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X %06X %04X", static_cast<unsigned>(record.type),
                static_cast<unsigned>(record.address), static_cast<unsigned>(record.value));
  return text;
}

struct ParsedCodeFile {
  std::vector<std::string> lintFindings;
  std::vector<std::string> records;
};

// Lints and parses the text as CODE SET would (it must fit the code field).
inline ParsedCodeFile parseCodeFile(const std::string& text) {
  ParsedCodeFile parsed;
  std::memset(appState.codeText, 0, sizeof appState.codeText);
  std::memcpy(appState.codeText, text.data(), std::min(text.size(), kCodeTextSize - 1));
  for (const LintFinding& finding : lintCodeText()) {
    parsed.lintFindings.push_back(std::to_string(finding.line) + ": " + finding.text);
  }
  const CodeTable& table = appState.codeTable;
  for (std::uint32_t i = 0; i < table.count; ++i)
    parsed.records.push_back(recordText(table.records[i]));
  return parsed;
}

// The records a cheat that is on gives, each of its lines read as the parser reads one line
// on its own (a repeater's copies included), cheat after cheat.
inline std::vector<std::string> recordsOfCheatsThatAreOn(const CheatList& list) {
  std::string text;
  for (const Cheat& cheat : list.cheats) {
    if (!cheat.enabled) continue;
    for (const std::string& line : cheat.codeLines) text += line + "\r\n";
  }
  return parseCodeFile(text).records;
}
