// lint: what in a code text will not do what it looks like it does, by line number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LintFinding {
  std::uint32_t line;  // from 1
  std::string text;
};

// Parses appState.codeText exactly as CODE SET does (so the code table and the dirty blocks
// are rebuilt) and reports, in line order: lines that look like a code but are read as a
// comment or not read at all, code fields that are not read as written, codes of a type that
// does nothing, records left out by the address or table limits, and a repeater with no code
// after it.
std::vector<LintFinding> lintCodeText();
