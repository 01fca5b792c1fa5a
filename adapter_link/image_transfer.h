// Moves the dirty blocks of the memory image between console memory and the image.
#pragma once

#include "common/app_state.h"

// Called at most once per pass, as its last action, with the failing code.
using StatusReport = void (*)(StatusCode code);

StatusCode readDirtyBlocks(StatusReport report);
StatusCode writeDirtyBlocks(StatusReport report);
