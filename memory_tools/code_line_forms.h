// Lines of a code file as a person sees them, and the near-miss forms of a code line that the
// parser reads as comments.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// One line of a text: where it starts, its characters without the line break, and the break
// after it (CR LF, a lone LF or CR, or none at the end of the text).
struct TextLine {
  std::size_t start;
  std::size_t length;
  std::size_t breakLength;  // 0, 1 or 2
};

std::vector<TextLine> splitTextLines(std::string_view text);

bool isHexDigit(char c);

// "TTAAAAAA VVVV": eight hex digits, one or more blanks or tabs, four hex digits, then the end
// of the line or a character that is not a hex digit. The length of the blank run, or 0 when
// the line has another form.
std::size_t blankSeparatorLength(std::string_view line);

// A line that starts with a run of at least six hex digits (after any blanks or tabs) and a
// comma after it (blanks or tabs allowed before the comma), with a hex digit after the comma:
// the column (from 0) of that comma. std::string_view::npos for any other line.
std::size_t codeLikeCommaColumn(std::string_view line);
