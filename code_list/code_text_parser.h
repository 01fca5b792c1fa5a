// Code text -> code table and dirty blocks: the one definition of the code line format.
#pragma once

#include <cstddef>
#include <cstdint>

// The code line: a window of 13 characters, "TTAAAAAA,VVVV" (two type digits, six address
// digits, the separator, four value digits); the parser reads it and the tools that explain
// or rewrite code lines lay it out from here.
namespace code_line {
inline constexpr std::size_t kWindowLength = 13;
inline constexpr std::size_t kTypeOffset = 0;
inline constexpr std::size_t kTypeLength = 2;
inline constexpr std::size_t kAddressOffset = 2;
inline constexpr std::size_t kAddressLength = 6;
inline constexpr std::size_t kSeparatorOffset = 8;
inline constexpr std::size_t kValueOffset = 9;
inline constexpr std::size_t kValueLength = 4;
inline constexpr char kSeparator = ',';
// The type whose record repeats the code after it.
inline constexpr std::uint32_t kRepeaterType = 0x50;
}  // namespace code_line

// What a parse left out of the table, for callers that can tell the user.
struct ParseReport {
  std::uint32_t droppedOverTableLimit;    // records past the 8000th
  std::uint32_t droppedOverAddressLimit;  // generated addresses of 0x200000 or more
};

// One code window as the parser read it, for callers that explain a parse to the user.
struct CodeWindowReading {
  std::size_t position;  // where the window starts in the code text
  bool codeLine;         // its separator is the comma; the fields below are for code lines only
  std::uint32_t type;
  std::uint32_t rawAddress;  // as read, before an address past the image reads as 0
  std::uint32_t value;
  bool expanded;        // a pending repeater was taken for it
  bool becameRepeater;  // its last record left the table as the pending repeater
  std::uint32_t recordsStored;
  ParseReport leftOut;  // what this line alone lost to the limits
};

// Told each code window as parseCodeText reads it, in text order, after its records are in the
// table; for tools that explain a parse (lint). It must not change appState.
class CodeWindowObserver {
 public:
  virtual ~CodeWindowObserver() = default;
  virtual void window(const CodeWindowReading& reading) = 0;
};

// The length of appState.codeText: up to its first NUL, or the whole buffer when it has none.
std::size_t codeTextLength();

// Reads appState.codeText, rebuilds appState.codeTable and sets flags in
// appState.dirtyBlockMap (never clears one). The observer, if any, sees every code window in
// text order.
ParseReport parseCodeText(CodeWindowObserver* observer = nullptr);
