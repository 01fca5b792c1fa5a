// The process-wide state record.
#include "common/app_state.h"

#include <cstring>

AppState appState;

void clearDirtyBlockMap() {
  std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
}
