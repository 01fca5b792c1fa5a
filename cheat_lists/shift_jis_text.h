// Text between UTF-8 (how cheat lists are held in memory) and Shift-JIS (code page 932, how
// our code files are written): glibc iconv on Linux, the system's code page 932 on Windows.
#pragma once

#include <string>
#include <string_view>

// Whether every byte sequence of the text is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool isWellFormedUtf8(std::string_view text);

// The UTF-8 text in code page 932; a character it cannot write becomes '?', and so does each
// byte of a malformed UTF-8 sequence.
std::string utf8ToShiftJis(std::string_view utf8);

// The code page 932 text in UTF-8; a byte that starts no code page 932 character becomes '?'.
std::string shiftJisToUtf8(std::string_view shiftJis);
