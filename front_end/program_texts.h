// The program's own name and version, as the window, the message boxes and the help show them.
#pragma once

#include "common/version.h"

inline constexpr char kProgramName[] = "ZEKUCODE";
