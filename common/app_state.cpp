// The process-wide state record.
#include "common/app_state.h"

AppState appState;
