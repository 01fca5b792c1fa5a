// How `search list` shows a candidate, and the codes that write its value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memory_tools/search_session.h"
#include "memory_tools/value_text.h"

// The codes that write `value` (`bytes` wide) at image offset `offset`: one byte-write code for
// 1 byte, one word-write code for 2, two word-write codes for 4 (the low half first).
std::vector<std::string> searchCodesFor(std::uint32_t offset, std::uint32_t value, unsigned bytes);

// "801F1234    3 (0x03)    3 (0x03)    2 (0x02)  301F1234,0002": the console address; the
// first, the before-last and the last value in decimal (signed in a signed search, right-
// aligned to the widest value of the type) and in hex ("-" and "(0x--)" for a before-last
// value no longer held); then the codes that write the last value, separated by a blank.
std::string searchListLine(const SearchCandidate& candidate, SearchValueType type);
// The column names over searchListLine's columns.
std::string searchListHeader(SearchValueType type);
