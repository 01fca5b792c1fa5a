// The port a program uses when it is given none: the windows' port argument, zekucode-cli's
// --port when neither --port nor --sim is given.
#pragma once

inline constexpr char kDefaultPortVariable[] = "ZEKUCODE_PORT";

// ZEKUCODE_PORT's value when it is set and not empty; nullptr otherwise (the programs then
// start on port 378, as always).
const char* defaultPortText();
