// How `search list` shows a candidate, and the codes that write its value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memory_tools/search_session.h"

// The codes that write `value` (`bytes` wide) at image offset `offset`: one byte-write code for
// 1 byte, one word-write code for 2, two word-write codes for 4 (the low half first).
std::vector<std::string> searchCodesFor(std::uint32_t offset, std::uint32_t value, unsigned bytes);

// "801F1234 03 03 02 301F1234,0002": the console address, the first, the before-last and the
// last value in hex of the size ("--" for a before-last value no longer held), then the codes
// that write the last value, separated by a blank.
std::string searchListLine(const SearchCandidate& candidate, unsigned bytes);
