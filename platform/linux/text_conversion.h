// Texts between the dialog's behaviour (8-bit, CR LF line breaks, code page 932) and FLTK's
// widgets (UTF-8, LF line breaks).
#pragma once

#include <cstdint>
#include <string>

// A text set into the code field: every line break (CR LF, or a CR or LF alone) becomes the
// one LF that the editor shows as a line break. Other bytes pass unchanged.
std::string codeTextToEditor(const char* text);

// The editor's text as the dialog's code field gives it: each LF comes out as CR LF. Copies at
// most limit-1 characters and a NUL into buffer (nothing for a limit below 1) and returns the
// count copied, as GetDlgItemTextA does.
std::uint32_t editorTextToCode(const char* editorText, char* buffer, std::int32_t limit);

// Copies a plain text into buffer with the same limit rule.
std::uint32_t copyLimited(const char* text, char* buffer, std::int32_t limit);

// A message text in code page 932 (the help text is Shift-JIS; ASCII maps to itself) for
// display. A byte sequence that is not CP932 shows as U+FFFD.
std::string cp932ToUtf8(const char* text);
