// HELP: the code format and the buttons, in Shift-JIS, shown in a box of its own.
#pragma once

#include <cstddef>

// 733 bytes of Shift-JIS (code page 932), 21 lines each ended by a line feed; line 1 holds
// the two conversions %s (program name, version).
extern const char kHelpFormat[];
inline constexpr std::size_t kHelpFormatLength = 733;
// wsprintfA never produces more than this, the terminator included.
inline constexpr std::size_t kFormatLimit = 1024;

// wsprintfA for a format whose only conversions are %s (and %%): writes at most limit bytes,
// the NUL included, and returns the length written.
std::size_t formatWithTexts(char* out, std::size_t limit, const char* format, const char* first,
                            const char* second);

// HELP: the help text, with the program's name and version, in a message box on its own
// (no owner), in appState.fileText meanwhile; returns once the box is closed.
void showHelp();
