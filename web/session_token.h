// The workbench's access token: 128 bits from the operating system's random source, as hex.
#pragma once

#include <string>

// 32 lowercase hex digits. False, with the reason, when the system's random source cannot be
// read; the workbench then does not start (it never falls back to a guessable token).
bool makeSessionToken(std::string& token, std::string& error);

// Compares in time independent of where the texts differ, so the answer's timing tells nothing
// of the token.
bool tokensEqual(const std::string& given, const std::string& expected);
