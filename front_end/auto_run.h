// The AUTORUN box, its timer 1110, and the one place a failing StatusCode reaches the user.
#pragma once

#include "common/app_state.h"
#include "common/status_text.h"

// The AUTORUN box was clicked: reads the box into appState.autoRunChecked; checked, reads the
// seconds field into appState.autoRunIntervalMs (seconds * 1000, modulo 2^32) and sets the
// timer when that is nonzero (an existing timer is replaced; a zero period leaves a running
// timer as it is); unchecked, kills the timer and leaves the period as it was.
void updateAutoRun();
// Shows the status text of a failing code in a message box (nothing for a code without one).
// Pauses an armed timer while the message is open, so that the next tick comes a whole period
// after the box was closed.
void reportStatus(StatusCode code);
