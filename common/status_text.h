// What each failing StatusCode says to the user, in the window and on the command line alike.
#pragma once

#include "common/app_state.h"

// The status table's text for a code, or nullptr for a code that shows nothing.
const char* statusText(StatusCode code);
