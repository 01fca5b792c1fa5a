// Rewrites code lines written with a blank for the comma ("801F1234 1234") into the form the
// parser reads ("801F1234,1234"); every other byte stays as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct ConvertedText {
  std::string text;
  std::size_t linesRewritten = 0;
};

ConvertedText convertBlankSeparatedCodes(std::string_view text);
