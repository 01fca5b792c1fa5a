// The program's own name and version, as the window, the message boxes and the help show them.
#pragma once

inline constexpr char kProgramName[] = "ZEKUCODE";
inline constexpr char kVersionText[] = "1.30";
