// The AUTORUN box, its timer 1110, and the one place a failing StatusCode reaches the user.
#pragma once

#include "common/app_state.h"
#include "common/status_text.h"

void updateAutoRun();
// Pauses an armed timer while the message is open, so that the next tick comes a whole period
// after the box was closed.
void reportStatus(StatusCode code);
