// Line splitting, trimming and the small parsers the list readers share.
#include "cheat_lists/list_text.h"

#include <cctype>

// Cuts list text into pieces and reads small values from them. The functions that return views
// copy nothing: the views point into the caller's text, which must outlive them. Only oneLine
// builds a string of its own.
std::vector<std::string_view> textLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // A CR directly followed by LF is skipped as one break, so "a\r\nb" gives two lines with no
    // empty one between them. The bounds test must come before the look at the next character.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string_view trimmedText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

namespace {

char lower(char c) {
  // tolower is undefined for negative values other than EOF, so a char above 0x7F has to become
  // unsigned first.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::optional<KeyValue> keyValueOf(std::string_view line) {
  // The first '=' splits the line, so "a=b=c" gives the key "a" and the value "b=c".
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyValue{trimmedText(line.substr(0, equals)), trimmedText(line.substr(equals + 1))};
}

std::string_view unquoted(std::string_view value) {
  // The size test stops a lone quote, which is front and back at once, from making size() - 2
  // wrap.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::optional<std::uint32_t> numberOf(std::string_view text) {
  text = trimmedText(text);
  unsigned base = 10;
  if (startsWithIgnoringCase(text, "0x")) {
    base = 16;
    text.remove_prefix(2);
  } else if (startsWithIgnoringCase(text, "0b")) {
    base = 2;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'f') {
      digit = static_cast<unsigned>(lower(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    // Letters a to f get this far in any base and are turned away here: "12a" without 0x fails
    // because 10 is not below 10.
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    // Tested after each digit, so the value never exceeds 32 bits before the next step and the
    // 64-bit sum cannot overflow, however long the text is.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string oneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return line;
}
