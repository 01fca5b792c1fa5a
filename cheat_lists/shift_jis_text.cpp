// Code page 932 <-> UTF-8. ASCII maps to itself in both, so pure ASCII text is copied as it is.
#include "cheat_lists/shift_jis_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include "common/iconv_converter.h"
#endif

namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is none.
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  std::uint32_t point = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
    point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80) return 0;
    point = point << 6 | (byte(i) & 0x3Fu);
  }
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  return point < lowest || point > 0x10FFFF || surrogate ? 0 : length;
}

#ifdef _WIN32

constexpr UINT kShiftJisCodePage = 932;

std::wstring wide(UINT codePage, std::string_view text, DWORD flags) {
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(codePage, flags, text.data(), size, out.data(), count);
  return out;
}

std::string narrow(UINT codePage, const std::wstring& text, const char* defaultChar) {
  const int size = static_cast<int>(text.size());
  const DWORD flags = defaultChar != nullptr ? WC_NO_BEST_FIT_CHARS : 0;
  const int count =
      WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, defaultChar, nullptr);
  std::string out(static_cast<std::size_t>(count > 0 ? count : 0), '\0');
  if (count > 0) {
    WideCharToMultiByte(codePage, flags, text.data(), size, out.data(), count, defaultChar,
                        nullptr);
  }
  return out;
}

#else

#endif

}  // namespace

bool isWellFormedUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string utf8ToShiftJis(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
#ifdef _WIN32
  // Malformed sequences, and characters past U+FFFF (none of which code page 932 has, and
  // which would be two UTF-16 units and so two '?'), first become one '?' each, so that the
  // system's conversion sees only characters it may know.
  std::string clean;
  while (!utf8.empty()) {
    const std::size_t length = utf8SequenceLength(utf8);
    const bool unknown = length == 0 || length == 4;
    clean.append(unknown ? std::string_view("?") : utf8.substr(0, length));
    utf8.remove_prefix(length == 0 ? 1 : length);
  }
  return narrow(kShiftJisCodePage, wide(CP_UTF8, clean, 0), "?");
#else
  // One conversion state per call: the workbench converts from several threads.
  const IconvConverter converter("CP932", "UTF-8");
  if (!converter.usable()) return std::string(utf8);
  return converter.convertReplacing(utf8, "?",
                                    [](std::string_view rest) { return utf8SequenceLength(rest); });
#endif
}

std::string shiftJisToUtf8(std::string_view shiftJis) {
  if (isAscii(shiftJis)) return std::string(shiftJis);
#ifdef _WIN32
  return narrow(CP_UTF8, wide(kShiftJisCodePage, shiftJis, 0), nullptr);
#else
  const IconvConverter converter("UTF-8", "CP932");
  if (!converter.usable()) return std::string(shiftJis);
  return converter.convertReplacing(shiftJis, "?", [](std::string_view) { return std::size_t{1}; });
#endif
}
