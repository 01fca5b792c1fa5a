// The end of every conversation and the adapter check, over the command protocol.
#include "adapter_link/adapter_check.h"

#include "adapter_link/command_protocol.h"

StatusCode endCommandMode(std::int32_t* answer) {
  const std::int32_t exitAnswer = exitCommandMode();
  if (answer != nullptr) *answer = exitAnswer;
  if (exitAnswer < 0) return kStatusExitModeError;
  if (exitAnswer == kExitStatusNoGame) return kStatusNoGameRunning;
  return kStatusOk;
}

StatusCode checkAdapterResponds(std::int32_t* answer) {
  if (syncAdapter() != 0) return kStatusNoResponse;
  return endCommandMode(answer);
}
