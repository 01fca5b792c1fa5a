// How a conversation with the adapter ends, and the adapter check that is nothing but that:
// the exit command's answer turned into a StatusCode in one place.
#pragma once

#include <cstdint>

#include "common/app_state.h"

// The exit command's answer when the adapter is reachable but the console runs no game.
inline constexpr std::int32_t kExitStatusNoGame = 1;

// The exit command, its answer as a StatusCode: a link failure (negative answer) is
// kStatusExitModeError, kExitStatusNoGame is kStatusNoGameRunning, any other answer kStatusOk.
// answer, when given, receives the exit command's raw answer.
StatusCode endCommandMode(std::int32_t* answer = nullptr);

// The adapter check at the port already selected: one synchronisation, then endCommandMode.
// kStatusOk, kStatusNoResponse (no synchronisation), kStatusExitModeError or
// kStatusNoGameRunning. answer as for endCommandMode (untouched when synchronising failed).
StatusCode checkAdapterResponds(std::int32_t* answer = nullptr);
