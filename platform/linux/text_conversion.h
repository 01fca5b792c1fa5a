// Texts between the dialog's behaviour (8-bit, code page 932) and FLTK's widgets (UTF-8). The
// code field's own conversion is in code_field_text.h.
#pragma once

#include <cstdint>
#include <string>

// Copies at most limit-1 characters of text and a NUL into buffer (nothing for a limit below
// 1) and returns the count copied, as GetDlgItemTextA does.
std::uint32_t copyLimited(const char* text, char* buffer, std::int32_t limit);

// A message text in code page 932 (the help text is Shift-JIS; ASCII maps to itself) for
// display. A byte sequence that is not CP932 shows as U+FFFD.
std::string cp932ToUtf8(const char* text);
