// Code text -> code table and dirty blocks: the one definition of the code line format.
#pragma once

#include <cstdint>

// What a parse left out of the table, for callers that can tell the user.
struct ParseReport {
  std::uint32_t droppedOverTableLimit;    // records past the 8000th
  std::uint32_t droppedOverAddressLimit;  // generated addresses of 0x200000 or more
};

// Reads appState.codeText, rebuilds appState.codeTable and sets flags in
// appState.dirtyBlockMap (never clears one).
ParseReport parseCodeText();
