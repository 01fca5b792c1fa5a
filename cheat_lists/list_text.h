// The small pieces of text handling every reader and writer of this folder shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text without their breaks (CR LF, LF or a lone CR); no empty last line for a
// text that ends in a break.
std::vector<std::string_view> textLines(std::string_view text);

// Without blanks and tabs at both ends.
std::string_view trimmedText(std::string_view text);

bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// A "key = value" line: the key and the value, both trimmed; nothing for a line without '='.
struct KeyValue {
  std::string_view key;
  std::string_view value;
};
std::optional<KeyValue> keyValueOf(std::string_view line);

// The value with one pair of surrounding double quotes taken off.
std::string_view unquoted(std::string_view value);

// A number written in decimal, or with 0x in hex, or with 0b in binary; nothing for anything
// else or for more than 32 bits.
std::optional<std::uint32_t> numberOf(std::string_view text);

// The text with control characters made blanks, for names that must stay on one line.
std::string oneLine(std::string_view text);
